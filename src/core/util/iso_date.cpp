#include "core/util/iso_date.h"

#include "core/util/text.h"

#include <QDateTime>

#include <algorithm>
#include <string_view>

namespace iso_date {

namespace {

constexpr qint64 kMicrosPerSecond = 1000000;
constexpr qint64 kMicrosPerDay = 86400 * kMicrosPerSecond;

constexpr qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - (a % b < 0 ? 1 : 0);
}

struct CivilDate
{
    qint64 year;
    int month;
    int day;
};

// Proleptic Gregorian calendar <-> days since 1970-01-01, valid for every year: counted in 400-year
// eras of 146097 days, with the year starting in March so that the leap day comes last.
constexpr CivilDate civilFromDays(qint64 days)
{
    days += 719468;
    const qint64 era = floorDiv(days, 146097);
    const qint64 dayOfEra = days - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 mp = (5 * dayOfYear + 2) / 153; // month counted from March
    const int day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

constexpr qint64 daysFromCivil(qint64 year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    const qint64 era = floorDiv(year, 400);
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

static_assert(daysFromCivil(1970, 1, 1) == 0);
static_assert(daysFromCivil(1, 1, 1) == -719162);

constexpr int daysInMonth(int year, int month)
{
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

void appendDigits(QString &out, qint64 value, int width)
{
    char16_t buf[20];
    int n = 0;
    do {
        buf[n++] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value > 0 || n < width);
    while (n > 0)
        out += QChar(buf[--n]);
}

// The UTC offset in seconds of the local zone at a UTC instant.
int localOffsetAt(qint64 utcMicros)
{
    return QDateTime::fromMSecsSinceEpoch(floorDiv(utcMicros, 1000), Qt::LocalTime).offsetFromUtc();
}

// The instant a local wall-clock time (given as if it were UTC) names. A time that occurs twice
// when the clocks go back is the earlier instant; a time skipped when they go forward is read with
// the offset in force before the change, which lands as far past the change as it was into the gap.
qint64 localToUtc(qint64 wallMicros)
{
    const int before = localOffsetAt(wallMicros - kMicrosPerDay);
    const int after = localOffsetAt(wallMicros + kMicrosPerDay);
    const qint64 withBefore = wallMicros - before * kMicrosPerSecond;
    const qint64 withAfter = wallMicros - after * kMicrosPerSecond;
    const bool beforeFits = localOffsetAt(withBefore) == before;
    const bool afterFits = localOffsetAt(withAfter) == after;
    if (beforeFits && afterFits)
        return std::min(withBefore, withAfter);
    if (afterFits)
        return withAfter;
    return withBefore;
}

// A cursor over the text being read.
class Reader
{
public:
    explicit Reader(QStringView text)
        : m_text(text)
    {}

    bool atEnd() const { return m_pos == m_text.size(); }

    bool take(char16_t c)
    {
        if (atEnd() || m_text[m_pos] != c)
            return false;
        ++m_pos;
        return true;
    }

    bool takeAny(std::u16string_view set)
    {
        if (atEnd() || set.find(m_text[m_pos].unicode()) == std::u16string_view::npos)
            return false;
        ++m_pos;
        return true;
    }

    char16_t peek() const { return atEnd() ? u'\0' : m_text[m_pos].unicode(); }

    bool peekDigit() const { return !atEnd() && isDigit(m_text[m_pos].unicode()); }

    // Exactly `count` ASCII digits.
    std::optional<int> number(int count)
    {
        int value = 0;
        for (int k = 0; k < count; ++k) {
            if (!peekDigit())
                return std::nullopt;
            value = value * 10 + (m_text[m_pos++].unicode() - u'0');
        }
        return value;
    }

    // One or more digits read as microseconds: the first six count, later ones are dropped.
    std::optional<int> fraction()
    {
        if (!peekDigit())
            return std::nullopt;
        int micros = 0;
        int scale = 100000;
        while (peekDigit()) {
            micros += scale * (m_text[m_pos++].unicode() - u'0');
            scale /= 10;
        }
        return micros;
    }

private:
    static bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

    QStringView m_text;
    qsizetype m_pos = 0;
};

// The calendar form of an instant read as wall-clock time, with "Z" for UTC.
QString formatWall(Instant t, bool utc)
{
    const qint64 days = floorDiv(t.micros, kMicrosPerDay);
    const qint64 inDay = t.micros - days * kMicrosPerDay;
    const CivilDate date = civilFromDays(days);
    const qint64 seconds = inDay / kMicrosPerSecond;
    const qint64 micros = inDay % kMicrosPerSecond;

    QString out;
    out.reserve(27);
    if (date.year >= 0 && date.year <= 9999) {
        appendDigits(out, date.year, 4);
    } else {
        // Beyond four digits, the expanded form with sign and six digits.
        out += date.year < 0 ? u'-' : u'+';
        appendDigits(out, date.year < 0 ? -date.year : date.year, 6);
    }
    out += u'-';
    appendDigits(out, date.month, 2);
    out += u'-';
    appendDigits(out, date.day, 2);
    out += u'T';
    appendDigits(out, seconds / 3600, 2);
    out += u':';
    appendDigits(out, seconds / 60 % 60, 2);
    out += u':';
    appendDigits(out, seconds % 60, 2);
    out += u'.';
    if (micros % 1000 != 0)
        appendDigits(out, micros, 6);
    else
        appendDigits(out, micros / 1000, 3);
    if (utc)
        out += u'Z';
    return out;
}

} // namespace

QString format(Instant t)
{
    return formatWall(t, true);
}

QString formatLocal(Instant t)
{
    return formatWall(Instant::fromMicros(t.micros + qint64(localOffsetAt(t.micros)) * kMicrosPerSecond),
                      false);
}

std::optional<Instant> parse(QStringView text)
{
    Reader in(text::trimmedView(text));

    // A year outside 0000..9999 comes in the expanded form that format() writes: a sign and six
    // digits ("-000000" is no year, as in ECMAScript).
    std::optional<int> year;
    if (in.peek() == u'+' || in.peek() == u'-') {
        const bool negative = in.peek() == u'-';
        in.take(in.peek());
        year = in.number(6);
        if (year && negative) {
            if (*year == 0)
                return std::nullopt;
            year = -*year;
        }
    } else {
        year = in.number(4);
    }
    if (!year || !in.take(u'-'))
        return std::nullopt;
    const auto month = in.number(2);
    if (!month || !in.take(u'-'))
        return std::nullopt;
    const auto day = in.number(2);
    if (!day || *month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month))
        return std::nullopt;

    int hour = 0;
    int minute = 0;
    int second = 0;
    int micros = 0;
    std::optional<int> offsetSeconds;
    if (!in.atEnd()) {
        if (!in.takeAny(u"Tt "))
            return std::nullopt;
        const auto h = in.number(2);
        if (!h || !in.take(u':'))
            return std::nullopt;
        const auto m = in.number(2);
        if (!m)
            return std::nullopt;
        hour = *h;
        minute = *m;
        if (in.take(u':')) {
            const auto s = in.number(2);
            if (!s)
                return std::nullopt;
            second = *s;
            if (in.takeAny(u".,")) {
                const auto f = in.fraction();
                if (!f)
                    return std::nullopt;
                micros = *f;
            }
        }
        if (hour > 23 || minute > 59 || second > 59)
            return std::nullopt;

        if (in.takeAny(u"Zz")) {
            offsetSeconds = 0;
        } else if (in.peek() == u'+' || in.peek() == u'-') {
            const int sign = in.peek() == u'-' ? -1 : 1;
            in.takeAny(u"+-");
            const auto oh = in.number(2);
            if (!oh)
                return std::nullopt;
            int om = 0;
            if (!in.atEnd()) {
                in.take(u':');
                const auto m2 = in.number(2);
                if (!m2)
                    return std::nullopt;
                om = *m2;
            }
            if (*oh > 23 || om > 59)
                return std::nullopt;
            offsetSeconds = sign * (*oh * 3600 + om * 60);
        }
    }
    if (!in.atEnd())
        return std::nullopt;

    const qint64 wallMicros =
        (daysFromCivil(*year, *month, *day) * 86400 + hour * 3600 + minute * 60 + second) * kMicrosPerSecond +
        micros;
    if (offsetSeconds)
        return Instant::fromMicros(wallMicros - *offsetSeconds * kMicrosPerSecond);
    return Instant::fromMicros(localToUtc(wallMicros));
}

} // namespace iso_date
