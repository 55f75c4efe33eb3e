#pragma once

// What the child processes of the screen benchmarks share, the program's and the minimal Qt Quick
// program's alike, so that both sides are timed by one rule:
//
// - A change is on screen with the first frame presented after a scene sync that saw it. The
//   state is tested on the GUI thread right after each polish (afterAnimating, just before the
//   GUI thread hands the scene to the render thread), the sync that follows is marked on the
//   render thread (afterSynchronizing) and its frame is the next frameSwapped. Under the threaded
//   render loop the first frameSwapped after a change may belong to a frame already in flight
//   before it; this rule never counts that one.
// - Input is posted to the window as the system delivers it: a click, a key.
// - Before an input the process waits until it is at rest (its threads together almost idle), as
//   a user who looks at the screen before acting.
// - Times are CLOCK_MONOTONIC nanoseconds, one clock for every process of the machine, so the
//   driver can time a child from the moment it started it.
// - The figures go out on one line of "name=value" pairs; the process then ends at once.

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace frame_probe {

inline qint64 nowNs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// CPU time of all the threads of this process.
inline qint64 cpuNs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

inline double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:").
inline qint64 statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// The figures on one line, then the end: nothing is torn down (the driver times nothing after).
[[noreturn]] inline void finish(const std::string &figures)
{
    std::printf("%s\n", figures.c_str());
    std::fflush(stdout);
    ::_exit(0);
}

[[noreturn]] inline void fail(const std::string &why)
{
    std::fprintf(stderr, "%s\n", why.c_str());
    std::fflush(stderr);
    ::_exit(3);
}

// Watches the frames of one window.
class Probe
{
public:
    explicit Probe(QQuickWindow *window)
        : m_window(window)
    {
        QObject::connect(
            window, &QQuickWindow::afterAnimating, window, [this] { polished(); }, Qt::DirectConnection);
        QObject::connect(
            window, &QQuickWindow::afterSynchronizing, window, [this] { synced(); }, Qt::DirectConnection);
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window, [this] { swapped(); }, Qt::DirectConnection);
    }
    Probe(const Probe &) = delete;
    Probe &operator=(const Probe &) = delete;

    QQuickWindow *window() const { return m_window; }

    // Called right after an input is posted: once the events posted so far have been handled (the
    // input's synchronous work included), handledNs() tells when.
    void inputPosted()
    {
        m_handledNs.store(0);
        QMetaObject::invokeMethod(
            m_window, [this] { m_handledNs.store(nowNs()); }, Qt::QueuedConnection);
    }
    qint64 handledNs() const { return m_handledNs.load(); }

    // The first frame the window presented.
    qint64 firstFrameNs() const { return m_firstFrameNs.load(); }

    // When the last awaited state was seen after a polish, and when its sync ended.
    qint64 seenNs() const { return m_seenNs.load(); }
    qint64 syncedNs() const { return m_syncedNs.load(); }

    // Where the time from `from` to `frame` went: to the end of the input's handling (its
    // synchronous work), to the polish that left the change in the scene (the work it started,
    // the views' layout and new delegates), to the end of that polish's sync, and to the frame
    // (rendering and presenting).
    std::string stages(qint64 from, qint64 frame, bool handled = true) const
    {
        return (handled ? " handled_ms=" + std::to_string(ms(handledNs() - from)) : std::string()) +
               " seen_ms=" + std::to_string(ms(seenNs() - from)) +
               " synced_ms=" + std::to_string(ms(syncedNs() - from)) +
               " frame_ms=" + std::to_string(ms(frame - from));
    }

    // From now on: once a polish leaves the scene in a state where `shows()` holds, `done` gets
    // (on the GUI thread) the time of the first frame presented after the sync of that state.
    void expect(std::function<bool()> shows, std::function<void(qint64 frameNs)> done)
    {
        m_shows = std::move(shows);
        m_done = std::move(done);
        m_stage.store(Watching);
        // A polish comes even when nothing else asks for one.
        m_window->update();
    }

    // Every presented frame's time from now until stopLog().
    void startLog()
    {
        std::lock_guard lock(m_logMutex);
        m_log.clear();
        m_logging = true;
    }
    std::vector<qint64> stopLog()
    {
        std::lock_guard lock(m_logMutex);
        m_logging = false;
        return std::move(m_log);
    }

private:
    enum Stage { Idle, Watching, Seen, Synced, Done };

    // GUI thread, after the polish and before the sync.
    void polished()
    {
        if (m_stage.load() == Watching && m_shows && m_shows()) {
            m_seenNs.store(nowNs());
            m_stage.store(Seen);
        }
    }
    // Render thread, while the GUI thread waits for the sync to end.
    void synced()
    {
        int seen = Seen;
        if (m_stage.compare_exchange_strong(seen, Synced))
            m_syncedNs.store(nowNs());
    }
    // Render thread, after the frame was handed to the window system.
    void swapped()
    {
        const qint64 now = nowNs();
        qint64 none = 0;
        m_firstFrameNs.compare_exchange_strong(none, now);
        {
            std::lock_guard lock(m_logMutex);
            if (m_logging)
                m_log.push_back(now);
        }
        int synced = Synced;
        if (!m_stage.compare_exchange_strong(synced, Done))
            return;
        QMetaObject::invokeMethod(
            m_window,
            [this, now] {
                auto done = std::exchange(m_done, {});
                m_shows = {};
                if (done)
                    done(now);
            },
            Qt::QueuedConnection);
    }

    QQuickWindow *m_window;
    std::function<bool()> m_shows;
    std::function<void(qint64)> m_done;
    std::atomic<int> m_stage{Idle};
    std::atomic<qint64> m_firstFrameNs{0};
    std::atomic<qint64> m_handledNs{0};
    std::atomic<qint64> m_seenNs{0};
    std::atomic<qint64> m_syncedNs{0};
    std::mutex m_logMutex;
    bool m_logging = false;
    std::vector<qint64> m_log;
};

// Calls `then(true)` once the process has been at rest for `quietMs`: its threads together used
// less than a twentieth of one core over that time. After `limitMs` it calls `then(false)`.
inline void whenAtRest(QObject *context, std::function<void(bool)> then, int quietMs = 500,
                       int limitMs = 20000)
{
    struct Sample
    {
        qint64 at;
        qint64 cpu;
    };
    auto *timer = new QTimer(context);
    auto samples = std::make_shared<std::deque<Sample>>();
    const qint64 start = nowNs();
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, context, [=] {
        const Sample now{nowNs(), cpuNs()};
        samples->push_back(now);
        const qint64 window = qint64(quietMs) * 1'000'000;
        while (samples->size() > 1 && now.at - (*samples)[1].at >= window)
            samples->pop_front();
        const Sample &oldest = samples->front();
        const bool rested = now.at - oldest.at >= window && (now.cpu - oldest.cpu) * 20 < now.at - oldest.at;
        const bool late = now.at - start > qint64(limitMs) * 1'000'000;
        if (rested || late) {
            timer->stop();
            timer->deleteLater();
            then(rested);
        }
    });
    timer->start();
}

// The item and its ancestors are visible and not transparent, it has a size, and it lies at
// least partly inside the window.
inline bool shownInWindow(const QQuickItem *item)
{
    if (!item || !item->window() || !item->isVisible() || item->width() <= 0 || item->height() <= 0)
        return false;
    for (const QQuickItem *i = item; i; i = i->parentItem()) {
        if (i->opacity() <= 0)
            return false;
    }
    const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return area.intersects(QRectF(0, 0, item->window()->width(), item->window()->height()));
}

// The first item under `root` (itself included), depth first, for which `test` holds.
inline QQuickItem *findItem(QQuickItem *root, const std::function<bool(QQuickItem *)> &test)
{
    if (!root)
        return nullptr;
    if (test(root))
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, test))
            return found;
    }
    return nullptr;
}

inline QQuickItem *findNamed(QQuickItem *root, const QString &objectName)
{
    return findItem(root, [&](QQuickItem *i) { return i->objectName() == objectName; });
}

// Whether the item is of the QML type `name` or of one built on it ("Card" with `suffix`: any
// type whose name ends with "Card").
inline bool isOfType(const QObject *object, const char *name, bool suffix = false)
{
    for (const QMetaObject *m = object->metaObject(); m; m = m->superClass()) {
        std::string_view type(m->className());
        const size_t qml = type.find("_QML");
        if (qml != std::string_view::npos)
            type = type.substr(0, qml);
        if (suffix ? type.ends_with(name) : type == name)
            return true;
    }
    return false;
}

// The delegate at `index` of a ListView or GridView, when it exists.
inline QQuickItem *viewItem(QQuickItem *view, int index)
{
    QQuickItem *item = nullptr;
    if (view)
        QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
    return item;
}

// A click of the left button at a point of the scene; the time it was posted.
inline qint64 postClick(QQuickWindow *window, QPointF at)
{
    const QPointF global = window->mapToGlobal(at);
    const qint64 posted = nowNs();
    const auto stamp = ulong(posted / 1'000'000);
    auto *press = new QMouseEvent(QEvent::MouseButtonPress, at, at, global, Qt::LeftButton, Qt::LeftButton,
                                  Qt::NoModifier);
    press->setTimestamp(stamp);
    auto *release = new QMouseEvent(QEvent::MouseButtonRelease, at, at, global, Qt::LeftButton, Qt::NoButton,
                                    Qt::NoModifier);
    release->setTimestamp(stamp + 1);
    QCoreApplication::postEvent(window, press);
    QCoreApplication::postEvent(window, release);
    return posted;
}

inline QPointF centreOf(const QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

// A key pressed and let go with its text, to the item with the active focus; the time it was
// posted.
inline qint64 postKey(QQuickWindow *window, Qt::Key key, const QString &text)
{
    const qint64 posted = nowNs();
    QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
    return posted;
}

// The longest time between two frames presented while the view scrolls: the frames logged
// between `from` and `to`, counting the gap from `from` to the first frame.
struct FrameGaps
{
    double longestMs = 0;
    int frames = 0;
    int over16ms = 0;
};

inline FrameGaps gaps(const std::vector<qint64> &frames, qint64 from, qint64 to)
{
    FrameGaps g;
    qint64 last = from;
    for (const qint64 f : frames) {
        if (f < from || f > to)
            continue;
        const double gap = ms(f - last);
        g.longestMs = std::max(g.longestMs, gap);
        if (gap > 1000.0 / 60.0)
            ++g.over16ms;
        ++g.frames;
        last = f;
    }
    return g;
}

// One notch of a mouse wheel (120 eighths of a degree; negative: down), over a point of the scene;
// the time it was posted.
inline qint64 postWheel(QQuickWindow *window, QPointF at, int angle)
{
    const qint64 posted = nowNs();
    auto *event = new QWheelEvent(at, window->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
    event->setTimestamp(ulong(posted / 1'000'000));
    QCoreApplication::postEvent(window, event);
    return posted;
}

// Scrolls `view` with the mouse wheel as a user who turns it briskly through a long grid: `count`
// notches, one every `everyMs` (or as soon as the last one is on screen when that takes longer),
// three quarters of them down and the last quarter back up. Each notch is timed from its event to
// the first frame presented after a sync that shows the view moved (Probe's rule). Calls
// `done(times)` with the time of every notch in milliseconds.
inline void wheelThrough(Probe &probe, QQuickItem *view, std::function<void(std::vector<double>)> done,
                         int count = 32, int everyMs = 40)
{
    auto times = std::make_shared<std::vector<double>>();
    auto notch = std::make_shared<std::function<void()>>();
    *notch = [=, &probe] {
        if (int(times->size()) == count) {
            done(std::move(*times));
            return;
        }
        const qreal before = view->property("contentY").toReal();
        const int angle = int(times->size()) < count * 3 / 4 ? -120 : 120;
        auto posted = std::make_shared<qint64>(0);
        probe.expect([view, before] { return view->property("contentY").toReal() != before; },
                     [=](qint64 frame) {
                         times->push_back(ms(frame - *posted));
                         const qint64 next = *posted + qint64(everyMs) * 1'000'000;
                         QTimer::singleShot(int(std::max<qint64>(0, next - nowNs()) / 1'000'000), view,
                                            *notch);
                     });
        *posted = postWheel(probe.window(), view->mapToScene(QPointF(view->width() / 2, view->height() / 2)),
                            angle);
    };
    (*notch)();
}

// A figure of several steps of one run: their median and their largest.
inline double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline double largestOf(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// The tabs the switch figures click, in turn, from the home page: a section's grid, two other
// sections' grids, the first again (the same list as before), the home page and the first once
// more. The first switch makes the first grid; the later ones are what a user does next.
inline const std::vector<std::string> &switchSteps()
{
    static const std::vector<std::string> steps = {"live", "movie", "series", "live", "home", "live"};
    return steps;
}

// The figures of the switches: the first, and the median and the largest of the later ones.
inline std::string switchFigures(const std::vector<double> &times)
{
    std::string out = "first_switch_ms=" + std::to_string(times.empty() ? 0 : times.front());
    const std::vector<double> later(times.size() > 1 ? times.begin() + 1 : times.end(), times.end());
    out += " later_switch_ms=" + std::to_string(medianOf(later)) +
           " later_switch_max_ms=" + std::to_string(largestOf(later));
    for (size_t i = 0; i < times.size(); ++i)
        out += " switch_" + std::to_string(i + 1) + "_ms=" + std::to_string(times[i]);
    return out;
}

// Flicks `view` as a user who scrolls through a long grid: `count` flicks, one every `everyMs`,
// three down and one back up in turn, fast enough that the view never comes to rest in between.
// Calls `done(from, to)` with the time of the first flick and the end of the last one's slot.
inline void flickThrough(QQuickItem *view, std::function<void(qint64 from, qint64 to)> done, int count = 12,
                         int everyMs = 250)
{
    auto *timer = new QTimer(view);
    auto n = std::make_shared<int>(0);
    auto from = std::make_shared<qint64>(0);
    timer->setInterval(everyMs);
    timer->setTimerType(Qt::PreciseTimer);
    const auto flick = [=] {
        if (*n == count) {
            timer->stop();
            timer->deleteLater();
            done(*from, nowNs());
            return;
        }
        if (*n == 0)
            *from = nowNs();
        const qreal velocity = *n % 4 == 3 ? 6000 : -4000;
        QMetaObject::invokeMethod(view, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, velocity));
        ++*n;
    };
    QObject::connect(timer, &QTimer::timeout, view, flick);
    flick();
    timer->start();
}

} // namespace frame_probe
