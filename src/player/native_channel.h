#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

#include <optional>

// A named message channel to the native side of a platform: a method name with a map of
// arguments, answered with a flag.
class NativeChannel
{
public:
    virtual ~NativeChannel() = default;

    // The answer of the native side, or none when it answered nothing. Throws when the call fails.
    virtual QCoro::Task<std::optional<bool>> invokeMethod(QString method, QVariantMap arguments) = 0;
};
