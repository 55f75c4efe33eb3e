#pragma once

#include "core/models/media_item.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>

// The search of the home page over the titles of one kind: the names that hold every word of a
// query, best first.
namespace title_search {

// Where a name matches the query: 0 when it starts with it, 1 when a word of it does, 2 otherwise.
using Rank = int;

struct Found
{
    // At most the number asked for, best first: by rank, then shorter names first, then in list
    // order.
    QList<std::pair<MediaItem, Rank>> hits;
    // Every hit, before the cut.
    qsizetype total = 0;
};

// The query as the names are compared with it: folded (natural_sort::foldText) and trimmed. A query
// of fewer than two units finds nothing.
QString foldQuery(const QString &query);

// The items whose folded name holds every word of the folded query, each id once (its first
// place), leaving out the ids in `hidden`. `foldedNames` are the folded names aligned by position
// with the items, where known; a position they do not reach folds its name itself. At most `most`
// hits are kept. A long list is tested in runs on several threads.
Found find(const QList<MediaItem> &items, const QStringList *foldedNames, const QString &foldedQuery,
           const QSet<QString> *hidden, qsizetype most);

} // namespace title_search
