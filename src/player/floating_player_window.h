#pragma once

#include "player/observable_flag.h"

#include <QCoroTask>
#include <QStringView>

#include <memory>

class NativeChannel;

// The floating (picture-in-picture) player window, driven over the message channel
// "palimor/pip" to the platform's native side. A desktop has no floating window: no channel is
// installed, the service reports itself unavailable and never sends anything.
class FloatingPlayerWindow
{
public:
    static constexpr QStringView kChannelName = u"palimor/pip";
    // The aspect ratio the window keeps.
    static constexpr int kAspectWidth = 16;
    static constexpr int kAspectHeight = 9;

    FloatingPlayerWindow() = delete;

    // Whether the floating window is showing; only the native side changes it.
    static ObservableFlag &active();

    // Whether this platform has a floating window.
    static QCoro::Task<bool> isAvailable();
    // Lets the platform move the player into the floating window by itself (when the user leaves
    // the program while it plays). Errors are ignored.
    static QCoro::Task<> setAuto(bool enabled);
    // Asks for the floating window now; false when unavailable, refused or failed.
    static QCoro::Task<bool> enter();

    // The native side of the channel; none (the default) where the platform has no floating window.
    static void setChannel(std::shared_ptr<NativeChannel> channel);
};
