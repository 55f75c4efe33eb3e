/*
 * Declares parental settings as a value type whose props tie every field for ValueEquality, plus a
 * Changes record for partial updates.
 */
#pragma once

#include "core/util/json_fwd.h"
#include "core/util/value_equality.h"

#include <QSet>
#include <QString>

#include <optional>
#include <tuple>

// What parental control hides and locks.
struct ParentalSettings : ValueEquality<ParentalSettings>
{
    bool enabled = false;
    // This default, and lockSystem's, match the true fallback fromJson uses when the member is
    // missing.
    bool hideAdult = true;
    QSet<QString> blockedCategoryIds;
    bool lockSystem = true;

    auto props() const { return std::tie(enabled, hideAdult, blockedCategoryIds, lockSystem); }

    // Each member that is set replaces the matching setting in copyWith; an unset member keeps the
    // current value.
    struct Changes
    {
        std::optional<bool> enabled;
        std::optional<bool> hideAdult;
        std::optional<QSet<QString>> blockedCategoryIds;
        std::optional<bool> lockSystem;
    };
    ParentalSettings copyWith(const Changes &changes) const;

    // Whether a name reads as adult content (case-insensitive substring match).
    static bool looksAdult(const QString &name);

    void toJson(json::Writer &w) const;
    static ParentalSettings fromJson(const json::Object &object);
};
