/*
 * Drives the floating window through a native channel that may be installed at start-up. With no
 * channel, isAvailable is false, setAuto returns at once and enter is false. Each call reads the
 * installed channel afresh and catches every error the channel raises.
 */
#include "player/floating_player_window.h"

#include "player/native_channel.h"

using namespace Qt::Literals::StringLiterals;

namespace {

std::shared_ptr<NativeChannel> &installedChannel()
{
    static std::shared_ptr<NativeChannel> channel;
    return channel;
}

} // namespace

ObservableFlag &FloatingPlayerWindow::active()
{
    // Kept until the process ends; never destroyed after the event loop is gone.
    static auto *flag = new ObservableFlag(false);
    return *flag;
}

void FloatingPlayerWindow::setChannel(std::shared_ptr<NativeChannel> channel)
{
    installedChannel() = std::move(channel);
}

QCoro::Task<bool> FloatingPlayerWindow::isAvailable()
{
    co_return installedChannel() != nullptr;
}

QCoro::Task<> FloatingPlayerWindow::setAuto(bool enabled)
{
    // Held in a local copy, so replacing the installed channel while this call awaits keeps this
    // one alive until it returns.
    const std::shared_ptr<NativeChannel> channel = installedChannel();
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

QCoro::Task<bool> FloatingPlayerWindow::enter()
{
    const std::shared_ptr<NativeChannel> channel = installedChannel();
    if (!channel)
        co_return false;
    // Left empty when the call throws, so value_or turns an exception, an empty reply or a refusal
    // into false.
    std::optional<bool> answer;
    try {
        QCoro::Task<std::optional<bool>> call = channel->invokeMethod(u"enter"_s, {});
        answer = co_await std::move(call);
    } catch (...) {
        answer.reset();
    }
    co_return answer.value_or(false);
}
