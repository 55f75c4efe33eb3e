#pragma once

#include "core/models/enums.h"
#include "core/models/media_category.h"
#include "core/models/media_item.h"
#include "core/util/uri.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// Entry operations shared by the playlist readers (M3U, Enigma2, JSON) and the playlist editor.
// All are pure and safe to call from any thread.
namespace playlist_utils {

// Catalogue data, stored and shown in Spanish whatever the interface language.
inline constexpr QStringView kNoCategory = u"Sin categor\u00eda";
inline constexpr QStringView kChannelPrefix = u"Canal ";

// Live channel, radio station, movie or series, from the address, the group and the title.
// An absent group reads as the empty one.
MediaKind classify(QStringView group, QStringView title, const Uri &uri);

// The same for readers that classify many entries of one group: the words of the group are
// looked at once (wordsOf) and kept.
using WordSet = quint32;
WordSet wordsOf(QStringView text);
MediaKind classify(WordSet groupWords, QStringView title, const Uri &uri);

// Texts many entries of a list carry, one shared copy per distinct value: it keeps lists of
// hundreds of thousands of entries small. One per reader and thread.
class SharedTexts
{
public:
    struct Group
    {
        QString title;
        QString categoryId;
        WordSet words = 0;
    };

    // The group named `text` (trimmed by the caller): its title, the empty text read as
    // kNoCategory; its id after that title; the words of the text as written, for classify.
    const Group &group(QStringView text);
    // One copy of an address's extension ("ts").
    QString extension(QStringView ext);

private:
    QHash<QStringView, Group> m_groups; // keyed by views of the titles kept in it
    QStringView m_lastKey;
    const Group *m_last = nullptr;
    QList<QString> m_extensions;
};

// True for titles such as "S01E02", "s1 e3", "2x05" or "Temporada 2 Capítulo 4".
bool looksLikeEpisode(QStringView title);

// A URI with a scheme from outside text, percent-encoding what may not stand in an address;
// none for an empty text or one without a scheme. The overload over a QString shares the text
// with the result when it needs neither trimming nor encoding.
std::optional<Uri> makeUrl(QStringView text);
std::optional<Uri> makeUrl(const QString &text);
// Whether makeUrl gives a URI for the text, mostly without copying it.
bool makesUrl(QStringView text);

// The extension of the last path segment ("ts", "MKV"), "" when there is none.
QString pathExtensionOf(const Uri &uri);
QStringView pathExtensionView(const Uri &uri);

// %XX escapes decoded as UTF-8; the text unchanged when an escape is malformed or the bytes are
// not UTF-8.
QString safePercentDecode(QStringView text);
QString safePercentDecode(const QString &text);

// "grp-" and the lower-cased name with blanks, "/" and "|" turned into "-".
QString categoryIdFor(QStringView groupName);

// The categories of one kind, named after their first item, in natural order of their names.
QList<MediaCategory> categoriesFrom(const QList<MediaItem> &items, MediaKind kind);

// Account details found in the address of an Xtream Codes list ("…/get.php?username=…&password=…").
struct XtreamLogin
{
    QString password;
    Uri server; // scheme, user information, host and a port other than the default
    QString userName;
};
std::optional<XtreamLogin> xtreamCredentialsIn(QStringView text);

} // namespace playlist_utils
