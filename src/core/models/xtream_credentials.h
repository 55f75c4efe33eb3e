#pragma once

#include "core/util/uri.h"
#include "core/util/value_equality.h"

#include <QString>

#include <tuple>

// The login to an Xtream Codes panel. It has no JSON form, and its text form hides the password.
struct XtreamCredentials : ValueEquality<XtreamCredentials>
{
    Uri server;
    QString username;
    QString password;

    auto props() const { return std::tie(server, username, password); }

    QString toString() const
    {
        return QStringLiteral("XtreamCredentials(") + server.toString() + QStringLiteral(", ") + username +
               QStringLiteral(", ***)");
    }
};
