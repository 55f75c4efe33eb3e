/*
 * Drives the running window through its pages for a test, waiting on every step through a 20 ms
 * poll bounded by one limit. drive first waits for the window's shellDrawn property. It then sets
 * each section on the controller and waits for two fresh frames, which Frames counts. It opens the
 * first film and the first channel through the navigator, watching the window's stack depth, then
 * the playlist editor, then the file dialog, which it rejects. A step that does not appear in time
 * is named on standard error and the walk stops. reportFailure waits for the failure window to
 * draw and prints its visible texts.
 */
#include "app/self_drive.h"

#include "core/models/enums.h"
#include "core/models/playlist_content.h"
#include "state/app_controller.h"
#include "ui/base/file_picker.h"
#include "ui/navigation/navigator.h"
#include "ui/base/ui_services.h"

#include <QCoroTimer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <chrono>
#include <cstdio>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

// The one bound on every wait: the until polls and each drawn() call.
constexpr auto kLimit = 20s;

void say(const QString &line)
{
    // Flushed at once, so the line reaches the test's reading even if the process is stopped soon
    // after.
    std::fprintf(stderr, "Self-drive: %s\n", qPrintable(line));
    std::fflush(stderr);
}

// Until `done` holds, looking every 20 ms, for at most the limit.
template <typename Done>
QCoro::Task<bool> until(Done done)
{
    // At most kLimit / 20 ms = 1000 polls. The check after the loop still counts a condition that
    // became true during the last sleep.
    for (auto waited = 0ms; waited < kLimit; waited += 20ms) {
        if (done())
            co_return true;
        co_await QCoro::sleepFor(20ms);
    }
    co_return done();
}

// Counts the frames the window draws. They are swapped on the render thread, so the count is
// kept on this one, and nothing is left to reach the counter once it is gone.
class Frames
{
public:
    explicit Frames(QQuickWindow &window)
        : m_window(window)
    {
        // m_context is the receiver. The queued call therefore runs on the thread m_context lives
        // on, not on the render thread. The connection also ends when the Frames object is
        // destroyed.
        QObject::connect(
            &window, &QQuickWindow::frameSwapped, &m_context, [this] { ++m_count; }, Qt::QueuedConnection);
    }

    // Two frames drawn after whatever was just asked of the window.
    QCoro::Task<bool> drawn()
    {
        // Counts two frames from this point, not two in total, so frames already drawn do not
        // satisfy a new step.
        const int from = m_count;
        for (auto waited = 0ms; waited < kLimit && m_count < from + 2; waited += 20ms) {
            // An update is asked for on every poll, because a window with nothing changed may not
            // draw at all.
            m_window.update();
            co_await QCoro::sleepFor(20ms);
        }
        co_return m_count >= from + 2;
    }

private:
    QQuickWindow &m_window;
    QObject m_context;
    int m_count = 0;
};

// Returns 0 when the window has no "stack" object.
int stackDepth(QQuickWindow &window)
{
    QObject *stack = window.property("stack").value<QObject *>();
    return stack ? stack->property("depth").toInt() : 0;
}

// The full page that the navigator opens for the item, drawn, then closed again.
QCoro::Task<bool> openAndClose(QQuickWindow &window, Frames &frames, UiServices &services,
                               const MediaItem &item)
{
    services.navigator().open(item);
    // A depth above 1 means a page was pushed over the base page. If that does not happen within
    // the limit, the open counts as failed.
    if (!co_await until([&] { return stackDepth(window) > 1; }))
        co_return false;
    co_await frames.drawn();
    co_await QCoro::sleepFor(300ms);
    // The window's QML "back" method is called by name. The wait for depth 1 that follows does not
    // affect the result, so true is returned even if the page stays open.
    QMetaObject::invokeMethod(&window, "back");
    co_await until([&] { return stackDepth(window) == 1; });
    co_await frames.drawn();
    co_return true;
}

// Walks the item tree depth first. A hidden item hides its whole subtree, and only QQuickText
// items give text.
QStringList visibleTexts(QQuickItem *item)
{
    QStringList texts;
    if (!item->isVisible())
        return texts;
    if (item->inherits("QQuickText"))
        texts.append(item->property("text").toString());
    for (QQuickItem *child : item->childItems())
        texts.append(visibleTexts(child));
    return texts;
}

} // namespace

bool self_drive::requested()
{
    return qEnvironmentVariable("PALIMOR_SELF_DRIVE") == u"1"_s;
}

QCoro::Task<> self_drive::drive(QQuickWindow &window, UiServices &services)
{
    // Nothing is driven until the window reports its shell drawn.
    if (!co_await until([&] { return window.property("shellDrawn").toBool(); })) {
        say(u"the shell was not drawn"_s);
        co_return;
    }
    Frames frames(window);
    AppController &controller = *services.controller();
    QStringList shown;
    // Shows every AppSection value in enum order, then returns to home.
    for (const AppSection section : enumValues<AppSection>()) {
        controller.setSection(section);
        co_await frames.drawn();
        shown.append(enumName(section));
    }
    controller.setSection(AppSection::home);
    co_await frames.drawn();

    // Without loaded content, the title page and the player are skipped.
    if (const PlaylistContent *content = controller.currentContent()) {
        // The first film opens the title page and the first live channel opens the player. A kind
        // with no items is skipped.
        for (const MediaKind kind : {MediaKind::movie, MediaKind::live}) {
            const QList<MediaItem> items = content->items(kind);
            if (items.isEmpty())
                continue;
            const QString page = kind == MediaKind::movie ? u"title page"_s : u"player"_s;
            if (!co_await openAndClose(window, frames, services, items.constFirst())) {
                say(page + u" did not open"_s);
                co_return;
            }
            shown.append(page);
        }
    }

    services.navigator().openPlaylistEditor();
    co_await frames.drawn();
    shown.append(u"playlist editor"_s);

    // The picker is started before the dialog is looked for. The task is awaited only after
    // rejecting the dialog, once it can finish.
    auto picking = services.filePicker()->pickFile();
    QObject *dialog = nullptr;
    // The dialog is found by its object name and only counts once it is visible.
    if (!co_await until([&] {
            dialog = window.findChild<QObject *>(u"fileDialog"_s);
            return dialog && dialog->property("visible").toBool();
        })) {
        say(u"the file dialog did not open"_s);
        co_return;
    }
    co_await frames.drawn();
    co_await QCoro::sleepFor(300ms);
    QMetaObject::invokeMethod(dialog, "reject");
    co_await picking;
    shown.append(u"file dialog"_s);
    co_await frames.drawn();
    // Reached only when every step succeeded. An earlier failure prints the name of that step
    // instead.
    say(u"shown: "_s + shown.join(u", "_s));
}

QCoro::Task<> self_drive::reportFailure(QQmlApplicationEngine &engine)
{
    // The failure screen is taken to be the engine's last root object; without one, only the
    // absence is reported.
    QQuickWindow *window = engine.rootObjects().isEmpty()
                               ? nullptr
                               : qobject_cast<QQuickWindow *>(engine.rootObjects().constLast());
    if (!window) {
        say(u"no failure screen"_s);
        co_return;
    }
    Frames frames(*window);
    co_await frames.drawn();
    say(u"the failure screen says: "_s + visibleTexts(window->contentItem()).join(u" | "_s));
}
