#pragma once

#include "core/models/enums.h"
#include "core/util/clock.h"
#include "core/util/instant.h"
#include "core/util/json_fwd.h"
#include "core/util/uuid.h"
#include "core/util/value_equality.h"

#include <QString>

#include <optional>
#include <tuple>

// A configured source. Its password is never a field: it lives in the secure store.
struct Playlist : ValueEquality<Playlist>
{
    QString id = uuid::newUuid();
    QString name = QStringLiteral("Lista");
    PlaylistKind kind = PlaylistKind::remoteUrl;
    PlaylistFormat format = PlaylistFormat::auto_;
    QString serverURL;                    // Xtream panel
    QString username;                     // Xtream account
    QString sourceURLString;              // playlist address, stored with its password masked
    std::optional<QString> localFileName; // copy of a local file in the data folder
    Instant createdAt = Clock::system().now();

    auto props() const
    {
        return std::tie(id, name, kind, format, serverURL, username, sourceURLString, localFileName,
                        createdAt);
    }

    void toJson(json::Writer &w) const;
    static Playlist fromJson(const json::Object &object, const Clock &clock = Clock::system());
};
