/*
 * Picture-in-picture calls over a method channel that may be installed at start-up. Without one,
 * isAvailable answers false, setAuto returns at once and enter answers false. Channel failures are
 * swallowed here, so callers never see an exception.
 */
#include "player/android_pip.h"

#include "player/method_channel.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A function-local static: setChannel replaces it for every later call.
std::shared_ptr<MethodChannel> &installedChannel()
{
    static std::shared_ptr<MethodChannel> channel;
    return channel;
}

} // namespace

ObservableFlag &AndroidPip::active()
{
    // Kept until the process ends; never destroyed after the event loop is gone.
    static auto *flag = new ObservableFlag(false);
    return *flag;
}

void AndroidPip::setChannel(std::shared_ptr<MethodChannel> channel)
{
    installedChannel() = std::move(channel);
}

QCoro::Task<bool> AndroidPip::isAvailable()
{
    co_return installedChannel() != nullptr;
}

QCoro::Task<> AndroidPip::setAuto(bool enabled)
{
    // Copied into a local shared pointer first, so a setChannel while the call is pending cannot
    // destroy the channel in use.
    const std::shared_ptr<MethodChannel> channel = installedChannel();
    if (!channel)
        co_return;
    try {
        QVariantMap arguments{
            {u"enabled"_s, enabled}, {u"width"_s, kAspectWidth}, {u"height"_s, kAspectHeight}};
        QCoro::Task<std::optional<bool>> call = channel->invokeMethod(u"setAuto"_s, std::move(arguments));
        co_await std::move(call);
    } catch (...) {
        // Without the automatic mode the user can still open the window by hand.
    }
}

QCoro::Task<bool> AndroidPip::enter()
{
    const std::shared_ptr<MethodChannel> channel = installedChannel();
    if (!channel)
        co_return false;
    std::optional<bool> answer;
    try {
        QCoro::Task<std::optional<bool>> call = channel->invokeMethod(u"enter"_s, {});
        answer = co_await std::move(call);
    } catch (...) {
        answer.reset();
    }
    // A thrown call, an empty reply and a refusal all come out as false.
    co_return answer.value_or(false);
}
