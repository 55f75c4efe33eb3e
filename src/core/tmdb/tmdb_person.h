#pragma once

#include "core/util/json_fwd.h"
#include "core/util/uri.h"
#include "core/util/value_equality.h"

#include <QString>

#include <optional>
#include <tuple>

// One cast member of a film-database title.
struct TmdbPerson : ValueEquality<TmdbPerson>
{
    qint64 id = 0; // 0 when unknown
    QString name;
    std::optional<QString> character; // the role played
    std::optional<Uri> photo;

    auto props() const { return std::tie(id, name, character, photo); }

    // A person known only by name (a cast list from the panel, with nothing from the film database).
    static TmdbPerson named(QString name);

    void toJson(json::Writer &w) const;
    static TmdbPerson fromJson(const json::Object &object);
};
