#include "core/catalog/stream_identity.h"

#include "core/util/text.h"

#include <QHashSeed>
#include <QList>

#include <algorithm>
#include <array>

namespace stream_identity {

namespace {

bool isStreamKind(QStringView segment)
{
    for (QStringView kind : {u"live", u"movie", u"series", u"vod"}) {
        if (segment.compare(kind, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Digits, maybe followed by an extension: the file of a stream address written without a kind.
bool isNumberedFile(QStringView segment)
{
    const qsizetype dot = segment.indexOf(u'.');
    const QStringView digits = dot < 0 ? segment : segment.first(dot);
    return !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), isAsciiDigit);
}

bool kindFits(MediaKind itemKind, QStringView streamKind)
{
    switch (itemKind) {
    case MediaKind::live:
    case MediaKind::radio:
        return streamKind.isEmpty() || streamKind == u"live";
    case MediaKind::movie:
        return streamKind == u"movie" || streamKind == u"vod";
    case MediaKind::series:
        // A series is played episode by episode, never from an address of its own.
        return false;
    }
    return false;
}

// The end of a path as a stream address reads it, counted from the end as the masking counts:
// a server with a path of its own comes first. Either form, "<kind>/<user>/<password>/<file>" and
// "/<user>/<password>/<id>", carries the password in the segment before the file.
struct Tail
{
    bool withKind = false;
    bool withoutKind = false;
    QStringView kind;
    QStringView password; // empty when the path is of neither form
    QStringView file;
    qsizetype passwordStart = -1;
};

Tail tailOf(QStringView path)
{
    // The last four "/" from the end, and whether there are more.
    qsizetype slash[4] = {-1, -1, -1, -1};
    qsizetype found = 0;
    for (qsizetype i = path.size() - 1; i >= 0 && found < 4; --i) {
        if (path[i] == u'/')
            slash[found++] = i;
    }
    const bool moreThanFour = found == 4 && path.first(slash[3]).contains(u'/');
    Tail t;
    if (found < 3)
        return t;
    const auto between = [&](qsizetype from, qsizetype to) { return path.sliced(from + 1, to - from - 1); };
    const QStringView file = path.sliced(slash[0] + 1);
    const QStringView password = between(slash[1], slash[0]);
    const QStringView user = between(slash[2], slash[1]);
    if (found == 4 || moreThanFour) {
        // At least five segments, the first one empty or not.
        const QStringView kind = between(slash[3], slash[2]);
        if (isStreamKind(kind) && !user.isEmpty() && !password.isEmpty() && !file.isEmpty()) {
            t.withKind = true;
            t.kind = kind;
        }
    }
    if (!t.withKind && found == 3 && slash[2] == 0 && !user.isEmpty() && !password.isEmpty() &&
        !isStreamKind(user) && isNumberedFile(file))
        t.withoutKind = true;
    if (t.withKind || t.withoutKind) {
        t.password = password;
        t.passwordStart = slash[1] + 1;
        t.file = file;
    }
    return t;
}

} // namespace

std::optional<AccountStream> accountStream(const Uri &address)
{
    const Tail t = tailOf(address.path());
    if (!t.withKind && !t.withoutKind)
        return std::nullopt;
    QString id = text::percentDecoded(t.file);
    if (const qsizetype dot = id.lastIndexOf(u'.'); dot > 0)
        id.truncate(dot);
    return AccountStream{text::toLower(t.kind), std::move(id)};
}

bool isOwnAddress(const MediaItem &item, const Uri &kept, const Masker &mask)
{
    if (kept.isEmpty())
        return true;
    if (const std::optional<Uri> &own = item.directURL())
        return mask(*own) == mask(kept);
    const std::optional<AccountStream> stream = accountStream(kept);
    return stream && kindFits(item.kind(), stream->kind) && stream->id == item.streamID();
}

bool isEpisodeAddress(const QString &episodeId, const Uri &kept)
{
    if (kept.isEmpty())
        return true;
    const std::optional<AccountStream> stream = accountStream(kept);
    return stream && stream->kind == u"series" && stream->id == episodeId;
}

bool sameStream(const Uri &a, const Uri &b, const Masker &mask)
{
    if (a.isEmpty() || b.isEmpty() || mask(a) == mask(b))
        return true;
    const std::optional<AccountStream> first = accountStream(a);
    const std::optional<AccountStream> second = accountStream(b);
    return first && second && first->kind == second->kind && first->id == second->id;
}

size_t addressKey(const Uri &address)
{
    // Read for every entry of a list when the list is prepared: one pass over the characters,
    // FNV-1a from the process's random seed (a list cannot be written to collide on purpose).
    size_t h = size_t(0xcbf29ce484222325ULL) ^ QHashSeed::globalSeed();
    const auto add = [&h](char16_t c) {
        h ^= c;
        h *= size_t(0x100000001b3ULL);
    };
    for (const QChar c : address.scheme())
        add(c.unicode());
    add(u':');
    for (const QChar c : address.host())
        add(c.unicode());
    add(u':');
    for (int port = address.port().value_or(0); port > 0; port /= 10)
        add(char16_t(u'0' + port % 10));
    const QStringView path = address.path();
    const Tail t = tailOf(path);
    const qsizetype skipFrom = t.passwordStart;
    const qsizetype skipTo = t.passwordStart + t.password.size();
    bool inParameters = false;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t c = path[i].unicode();
        if (c == u'/')
            inParameters = false;
        else if (c == u';')
            inParameters = true;
        if (inParameters || (i >= skipFrom && i < skipTo))
            continue;
        add(c);
    }
    return h;
}

} // namespace stream_identity
