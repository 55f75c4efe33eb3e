#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <tuple>

#include "core/util/instant.h"
#include "core/util/json_fwd.h"
#include "core/util/value_equality.h"

// An Xtream Codes account as its panel describes it at the account check.
struct XtreamAccountInfo : ValueEquality<XtreamAccountInfo>
{
    QString status;
    std::optional<Instant> expiresAt;
    bool isTrial = false;
    int activeConnections = 0;
    int maxConnections = 0;
    QList<QString> allowedFormats;

    auto props() const
    {
        return std::tie(status, expiresAt, isTrial, activeConnections, maxConnections, allowedFormats);
    }

    void toJson(json::Writer &w) const;
};
