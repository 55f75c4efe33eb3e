/*
 * Splits an item's genre text at separator characters into trimmed pieces. The pieces are kept
 * either as lower-cased words of at least three UTF-16 units, or as names written as given, of at
 * least two code points. A separate helper folds a text for comparison.
 */
#include "core/catalog/genre_text.h"

#include "core/util/natural_sort.h"
#include "core/util/text.h"

namespace genre_text {

QStringList splitGenres(QStringView text)
{
    QStringList words;
    qsizetype start = 0;
    // The loop runs one step past the end so the last piece, after the final separator, is closed
    // like the others; empty pieces such as the one in "a,,b" fall to the length test.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !QStringView(u",/|&;").contains(text[i]))
            continue;
        const QStringView piece = text::trimmedView(text.sliced(start, i - start));
        if (piece.size() >= 3)
            words.append(text::toLower(piece));
        start = i + 1;
    }
    return words;
}

QStringList splitGenres(const std::optional<QString> &text)
{
    return text ? splitGenres(QStringView(*text)) : QStringList();
}

QString foldGenre(QStringView text)
{
    return text::trimmed(natural_sort::foldText(text));
}

QStringList namesOf(const std::optional<QString> &text)
{
    QStringList names;
    if (!text)
        return names;
    const QStringView all(*text);
    qsizetype start = 0;
    for (qsizetype i = 0; i <= all.size(); ++i) {
        if (i < all.size() && !QStringView(u",/|;").contains(all[i]))
            continue;
        const QStringView piece = text::trimmedView(all.sliced(start, i - start));
        // Code points: a surrogate pair is one character.
        qsizetype characters = 0;
        for (qsizetype k = 0; k < piece.size(); ++k, ++characters) {
            if (piece[k].isHighSurrogate() && k + 1 < piece.size() && piece[k + 1].isLowSurrogate())
                ++k;
        }
        if (characters >= 2)
            names.append(piece.toString());
        start = i + 1;
    }
    return names;
}

} // namespace genre_text
