#pragma once

#include "core/models/episode.h"

#include <QList>
#include <QString>

// One season of a series with its episodes, in the order the source gives them.
struct Season : ValueEquality<Season>
{
    QString id;
    qint64 number = 0;
    QString name;
    QList<Episode> episodes;

    auto props() const { return std::tie(id, number, name, episodes); }

    void toJson(json::Writer &w) const;
};
