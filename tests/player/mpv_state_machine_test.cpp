// The engine's status decisions driven by made-up libmpv event sequences.
#include "player/mpv_state_machine.h"

#include "support/interface_language.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using Step = std::function<void(MpvStateMachine &)>;

// Each helper wraps one MpvStateMachine call in a Step, so a case can list libmpv events as plain
// data and replay them in order on a fresh machine.
Step opened()
{
    return [](MpvStateMachine &m) { m.opened(); };
}
Step started()
{
    return [](MpvStateMachine &m) { m.fileStarted(); };
}
// pauseIs carries the value libmpv reports for its pause property, while userPause and userPlay
// are the user's own actions; cases mix both to tell a user pause from libmpv's own.
Step pauseIs(bool v)
{
    return [v](MpvStateMachine &m) { m.pauseChanged(v); };
}
Step coreIdle(bool v)
{
    return [v](MpvStateMachine &m) { m.coreIdleChanged(v); };
}
Step cachePause(bool v)
{
    return [v](MpvStateMachine &m) { m.pausedForCacheChanged(v); };
}
Step eof(bool v)
{
    return [v](MpvStateMachine &m) { m.eofReachedChanged(v); };
}
Step position(double s)
{
    return [s](MpvStateMachine &m) { m.positionChanged(s); };
}
Step width(qint64 w)
{
    return [w](MpvStateMachine &m) { m.videoWidthChanged(w); };
}
Step restarted()
{
    return [](MpvStateMachine &m) { m.playbackRestarted(); };
}
Step duration(double s)
{
    return [s](MpvStateMachine &m) { m.durationChanged(s); };
}
Step userPause()
{
    return [](MpvStateMachine &m) { m.pausedByUser(); };
}
Step userPlay()
{
    return [](MpvStateMachine &m) { m.resumedByUser(); };
}
Step seeked()
{
    return [](MpvStateMachine &m) { m.seeked(); };
}
// The lambda copies the two pointers and converts them only when it runs, so the strings must
// outlive the Step; the literals passed here do.
Step error(const char *prefix, const char *text)
{
    return [=](MpvStateMachine &m) {
        m.logMessage(QString::fromUtf8(prefix), u"error", QString::fromUtf8(text));
    };
}
// Reports the file's end with a failure reason and no log message, as when libmpv gives up without
// saying why.
Step endFailed(const char *reason)
{
    return [=](MpvStateMachine &m) { m.fileFailed(QString::fromUtf8(reason)); };
}

// The events of a file that opens and starts playing, as libmpv sends them.
std::vector<Step> opensAndPlays()
{
    // Open, unpause and start, then core-idle with a known duration and width while no frame has
    // moved, then a position and core-idle clearing; on its own this yields "loading buffering
    // playing".
    return {opened(),   pauseIs(false), started(),       coreIdle(true), duration(6),
            width(320), position(0.04), coreIdle(false), position(0.5)};
}

// The left sequence is taken by value, so it is copied and extended and the caller's vectors stay
// untouched; cases use this to append follow-up events to opensAndPlays.
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Gives each case its own machine and records every status it reports by name, so a case checks
// the whole run of transitions and not only the final status.
struct Recorder
{
    MpvStateMachine machine;
    QStringList statuses;

    Recorder()
    {
        // The lambda captures this, so the names land in this object's list; the second listener
        // does nothing because only statuses are checked.
        machine.setListeners([this](PlaybackStatus s) { statuses.append(nameOf(s).toString()); }, [] {});
    }
    void run(const std::vector<Step> &steps)
    {
        for (const Step &step : steps)
            step(machine);
    }
    // Joined with single spaces so expected values read like "loading buffering playing".
    QString text() const { return statuses.join(u' '); }
};

} // namespace

TEST(MpvStateMachineTest, StatusSequences)
{
    struct Case
    {
        const char *name;
        std::vector<Step> steps;
        const char *statuses;
    };
    // Each case has a name, its events and the expected space-separated status names; a new
    // Recorder per case keeps the cases independent.
    const std::vector<Case> cases = {
        {"a file opens and plays", opensAndPlays(), "loading buffering playing"},
        // libmpv may report the unpause of an open before the file starts: still loading.
        {"unpaused before the file starts", {opened(), pauseIs(false), coreIdle(true)}, "loading"},
        {"a user pause is no stall",
         opensAndPlays() + std::vector<Step>{userPause(), coreIdle(true), pauseIs(true)},
         "loading buffering playing paused"},
        {"libmpv's own pause of a stall",
         opensAndPlays() + std::vector<Step>{coreIdle(true), coreIdle(false)},
         "loading buffering playing buffering playing"},
        {"waiting for the cache", opensAndPlays() + std::vector<Step>{cachePause(true), cachePause(false)},
         "loading buffering playing buffering playing"},
        {"resumed after a pause",
         opensAndPlays() + std::vector<Step>{userPause(), pauseIs(true), coreIdle(true), userPlay(),
                                             pauseIs(false), coreIdle(false)},
         "loading buffering playing paused playing"},
        {"the end, then a seek back",
         opensAndPlays() + std::vector<Step>{eof(true), pauseIs(true), coreIdle(true), seeked(), eof(false)},
         "loading buffering playing ended paused"},
        // Switching channels: "pause" stays "no" and the old file keeps reporting for a moment.
        {"one live channel to another",
         opensAndPlays() + std::vector<Step>{opened(), position(61.2), eof(true), duration(0), started(),
                                             coreIdle(true), position(0.1), coreIdle(false)},
         "loading buffering playing loading buffering playing"},
        {"a pause during the open",
         {opened(), pauseIs(false), userPause(), pauseIs(true), started(), coreIdle(true)},
         "loading paused"},
        // libmpv's first report of a value is no change of it.
        {"the cache is reported for the first time",
         {opened(), pauseIs(false), started(), cachePause(false), coreIdle(true)},
         "loading buffering"},
        {"the first frame of a file waiting for the cache",
         {opened(), pauseIs(false), started(), cachePause(true), restarted()},
         "loading buffering"},
        // libmpv's core-idle went "yes" and back to "no" between two reports: the restart of
        // playback still ends the buffering.
        {"a channel switch with merged reports",
         opensAndPlays() + std::vector<Step>{opened(), started(), restarted()},
         "loading buffering playing loading buffering playing"},
        // Play at the end before libmpv's own pause there: its "pause" reports no change.
        {"play again at the very end",
         opensAndPlays() + std::vector<Step>{eof(true), userPlay(), seeked(), eof(false), restarted()},
         "loading buffering playing ended playing"},
        {"failed before the first frame",
         {opened(), pauseIs(false), started(), error("stream", "Failed to open x")},
         "loading buffering failed"},
        // A later open starts over.
        {"open after a failure",
         std::vector<Step>{opened(), started(), error("cplayer", "Failed to recognize file format.")} +
             opensAndPlays(),
         "loading buffering failed loading buffering playing"},
        {"libmpv gives up without a message",
         {opened(), started(), endFailed("loading failed")},
         "loading buffering failed"},
    };
    for (const Case &c : cases) {
        // The case name tags any failure in this iteration, since all cases share one test.
        SCOPED_TRACE(c.name);
        Recorder r;
        r.run(c.steps);
        // Comparing the full text catches both a missing report and an extra one, such as a status
        // reported twice.
        EXPECT_EQ(r.text(), QString::fromUtf8(c.statuses));
    }
}

// An end well before a known duration is a stream that broke off: on demand it fails the source
// (more than 10 seconds and more than 5 % short of the duration). A live source's end, and an end
// without a known duration, stay ends.
TEST(MpvStateMachineTest, AnEndWellBeforeTheDurationFailsAnOnDemandSource)
{
    // The interface language is set for the whole loop so the broken-off message from lastError is
    // the Spanish text compared below.
    const test_support::InterfaceLanguage spanish(AppLanguage::spanish);
    struct Case
    {
        const char *name;
        bool live;
        double duration;
        double position;
        bool fails;
    };
    // Worked: 40 s at 4 is 36 s and 90 % short, so it fails; 30 is exactly 10 s short, not more,
    // so it ends; 100 at 89.9 is 10.1 s and 10.1 % short, so it fails; 7200 at 6720 is 480 s and
    // 6.7 % short, so it fails; 6900 is 300 s and about 4.2 % short, so it ends; duration 0 counts
    // as unknown.
    const std::vector<Case> cases = {
        {"a film cut off a tenth of the way", false, 40, 4, true},
        {"the end of a film", false, 40, 39.96, false},
        {"ten seconds short is still the end", false, 40, 30, false},
        {"just over ten seconds short", false, 100, 89.9, true},
        {"two hours, eight minutes short", false, 7200, 6720, true},
        {"two hours, five minutes short is within 5 %", false, 7200, 6900, false},
        {"duration unknown", false, 0, 4, false},
        {"a channel cut off", true, 40, 4, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        // This call is the open, with no password and the case's live flag, so the steps below
        // leave out opened().
        r.machine.opened(std::nullopt, c.live);
        // Position 0.5 shows playback before the jump to the case's position; then libmpv reaches
        // the end, pauses itself and goes idle, as at a real end.
        r.run({pauseIs(false), started(), coreIdle(true), duration(c.duration), width(320), position(0.5),
               coreIdle(false), position(c.position), eof(true), pauseIs(true), coreIdle(true)});
        EXPECT_EQ(r.text(),
                  c.fails ? u"loading buffering playing failed"_s : u"loading buffering playing ended"_s);
        EXPECT_EQ(r.machine.lastError(),
                  c.fails ? std::optional(u"La emisión se cortó antes del final."_s) : std::nullopt);
    }
}

TEST(MpvStateMachineTest, WhichErrorsFailASourceBeforePlaybackStarted)
{
    struct Case
    {
        const char *prefix;
        const char *level;
        const char *text;
        bool fails;
    };
    // Only error level can fail: the same stream text at warn does not; among ffmpeg errors a
    // refused connection fails while an HTTP 404 and a failed segment do not; a whitespace-only
    // text fails nothing.
    const std::vector<Case> cases = {
        {"stream", "error", "Failed to open http://h/x.ts.", true},
        {"file", "error", "Cannot open file '/x': No such file or directory", true},
        {"cplayer", "error", "Failed to recognize file format.", true},
        {"vd", "error", "Could not open codec.", true},
        {"ad", "error", "Could not open codec.", true},
        {"ffmpeg", "error", "tcp: Connection to tcp://127.0.0.1:9 failed: Connection refused", true},
        {"ffmpeg", "error", "http: HTTP error 404 Not Found", false},
        {"ffmpeg/demuxer", "error", "hls: Failed to open segment 3", false},
        {"stream", "warn", "Failed to open http://h/x.ts.", false},
        {"vo/gpu", "error", "Failed to create context", false},
        // Known harmless messages are warnings.
        {"stream", "error", "Packet corrupt (stream = 0, dts = 4)", false},
        {"vd", "error", "INVALID NAL unit 0, skipping.", false},
        {"cplayer", "error", "Stream not seekable: cannot seek", false},
        {"ffmpeg", "error", "tcp: non monotonic DTS", false},
        {"stream", "error", "   ", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Recorder r;
        // Opened and started but with no position or picture yet, so any error here lands before
        // playback.
        r.run({opened(), started()});
        r.machine.logMessage(QString::fromUtf8(c.prefix), QString::fromUtf8(c.level),
                             QString::fromUtf8(c.text));
        EXPECT_EQ(r.machine.status() == PlaybackStatus::failed, c.fails);
        // The failing text is expected back trimmed, so surrounding whitespace never reaches
        // lastError.
        if (c.fails)
            EXPECT_EQ(r.machine.lastError(), QString::fromUtf8(c.text).trimmed());
        else
            EXPECT_EQ(r.machine.lastError(), std::nullopt);
    }
}

// libmpv reconnects by itself after the error that failed the source: once the position or the
// picture shows that the file plays, the failure is over and its error is a warning of the log.
TEST(MpvStateMachineTest, AFailureIsOverOnceTheFilePlaysAfterAll)
{
    // This ffmpeg error fails a source before playback, as the previous test shows.
    const char *refused = "tcp: Connection to tcp://127.0.0.1:9 failed: Connection refused";
    // Run once with a position and once with a width, since either is expected to show that the
    // file plays.
    for (const Step &playing : {position(0.5), width(320)}) {
        Recorder r;
        r.run({opened(), pauseIs(false), started(), error("ffmpeg", refused), coreIdle(true), duration(6)});
        // Stops this iteration early if the error did not fail the source, because the checks
        // below assume it did.
        ASSERT_EQ(r.machine.status(), PlaybackStatus::failed);
        r.run({playing, coreIdle(false), position(1)});
        // The playback evidence brings buffering back, and core-idle clearing then gives playing.
        EXPECT_EQ(r.text(), u"loading buffering failed buffering playing"_s);
        EXPECT_EQ(r.machine.lastError(), std::nullopt);
        // The error that caused the failure ends the log again as a warning line.
        EXPECT_EQ(r.machine.log().last(), u"[aviso] "_s + QString::fromUtf8(refused));
    }

    // 0.3 seconds exactly is not yet playback.
    Recorder r;
    // 0.3 is not above the threshold, while 0.31 in the next test counts as playback.
    r.run({opened(), started(), error("ffmpeg", refused), position(0.3)});
    EXPECT_EQ(r.machine.status(), PlaybackStatus::failed);
    EXPECT_EQ(r.machine.lastError(), QString::fromUtf8(refused));
}

TEST(MpvStateMachineTest, ErrorsAfterPlaybackStartedOnlyGrowTheLog)
{
    for (const Step &started : {position(0.31), width(320)}) {
        Recorder r;
        // The loop variable shadows the started() helper, so ::started() names the helper
        // explicitly.
        r.run({opened(), pauseIs(false), ::started(), started, coreIdle(false)});
        // The text ends in a newline, yet both expected log lines lack it: the prefixed line and
        // the warning carry the trimmed text.
        r.machine.logMessage(u"vd", u"error", u"Error while decoding frame!\n");
        EXPECT_EQ(r.machine.status(), PlaybackStatus::playing);
        EXPECT_EQ(r.machine.log(), (QStringList{QStringLiteral("vd: Error while decoding frame!"),
                                                QStringLiteral("[aviso] Error while decoding frame!")}));
        EXPECT_EQ(r.machine.lastError(), std::nullopt);
    }

    // 0.3 seconds exactly is not yet playback.
    Recorder r;
    // Without playback evidence the same decode error fails the source.
    r.run({opened(), started(), position(0.3)});
    r.machine.logMessage(u"vd", u"error", u"Error while decoding frame!");
    EXPECT_EQ(r.machine.status(), PlaybackStatus::failed);
}

TEST(MpvStateMachineTest, ThePreviousFileNeitherStartsNorEndsNorFailsTheNextOne)
{
    Recorder r;
    // After the second open, the old file's position, width, end and decode error arrive before
    // the new file starts.
    r.run(opensAndPlays() + std::vector<Step>{opened(), position(120), width(320), eof(true),
                                              error("vd", "Error while decoding frame!"), started()});
    // started() alone gives buffering, and hasStarted stays false because the old position and
    // width came before the new file started.
    EXPECT_EQ(r.machine.status(), PlaybackStatus::buffering);
    EXPECT_FALSE(r.machine.hasStarted());
    // The old file's error only becomes a warning line instead of failing the new file.
    EXPECT_EQ(r.machine.log().last(), QStringLiteral("[aviso] Error while decoding frame!"));
    // An open failure of the new file itself still fails it.
    r.run({error("stream", "Failed to open http://h/next.ts.")});
    EXPECT_EQ(r.machine.status(), PlaybackStatus::failed);
    EXPECT_EQ(r.machine.lastError(), QStringLiteral("Failed to open http://h/next.ts."));
}

TEST(MpvStateMachineTest, LogLinesAndWarningsHaveTheirOwnLimits)
{
    Recorder r;
    // 41 warnings into a log that holds 40 plain lines drop the first one.
    for (int i = 1; i <= 41; ++i)
        r.machine.logMessage(u"ffmpeg", u"warn", QStringLiteral("line %1").arg(i));
    ASSERT_EQ(r.machine.log().size(), 40);
    EXPECT_EQ(r.machine.log().first(), QStringLiteral("ffmpeg: line 2"));
    EXPECT_EQ(r.machine.log().last(), QStringLiteral("ffmpeg: line 41"));

    // Each error once playing adds its line and a warning; the line costs the oldest line (the
    // log is over 40), the warning costs nothing until the log is over 200.
    r.run({opened(), started(), position(1)});
    // Worked: each error adds a plain line, costing the oldest plain line, and a warning; after
    // 160 the log holds 40 plain lines and 160 warnings, 200 in all, and no ffmpeg line is left.
    for (int i = 1; i <= 160; ++i)
        r.machine.logMessage(u"vd", u"error", QStringLiteral("bad frame %1").arg(i));
    ASSERT_EQ(r.machine.log().size(), 200);
    EXPECT_EQ(r.machine.log().filter(QStringLiteral("ffmpeg: line")), QStringList());
    // The 161st error again swaps out a plain line, and its warning pushes the total past 200, so
    // an older line goes and the size stays 200.
    r.machine.logMessage(u"vd", u"error", QStringLiteral("bad frame 161"));
    ASSERT_EQ(r.machine.log().size(), 200);
    EXPECT_EQ(r.machine.log().last(), QStringLiteral("[aviso] bad frame 161"));

    // A plain line does not grow the log past where the warnings left it.
    r.machine.logMessage(u"ffmpeg", u"warn", QStringLiteral("plain"));
    EXPECT_EQ(r.machine.log().size(), 200);
}

TEST(MpvStateMachineTest, LogAndLastErrorHoldMaskedAddresses)
{
    Recorder r;
    r.run({opened(), started()});
    r.machine.logMessage(u"ffmpeg", u"warn", u"Opening 'http://p.example/live/jane/s3cret/1.ts' for reading");
    r.machine.logMessage(u"stream", u"error", u"Failed to open http://p.example/live/jane/s3cret/1.ts.");
    // After an error-level message, this failure reason adds no log line and does not replace
    // lastError: the log keeps its 2 lines and lastError keeps the masked message.
    r.machine.fileFailed(u"loading failed");
    // The expected error has a path segment replaced by ***.
    EXPECT_EQ(r.machine.lastError(), QStringLiteral("Failed to open http://p.example/live/jane/***/1.ts."));
    for (const QString &line : r.machine.log())
        EXPECT_FALSE(line.contains(u"s3cret")) << line.toStdString();
    EXPECT_EQ(r.machine.log().size(), 2);

    // Told the playlist's password, the engine masks it where no address form gives it away, for
    // the later sources too (late lines of a file arrive after the next open).
    r.machine.opened(QStringLiteral("pw9"));
    r.machine.opened(QStringLiteral("otra"));
    r.machine.logMessage(u"ffmpeg", u"warn", u"tcp: http://c.example/canal.m3u8?auth=pw9 refused");
    r.machine.fileStarted();
    r.machine.logMessage(u"stream", u"error", u"Failed to open http://c.example/base/jane/otra/7.ts");
    // mid(2) skips the two lines logged before the password was given.
    EXPECT_EQ(r.machine.log().mid(2),
              (QStringList{u"ffmpeg: tcp: http://c.example/canal.m3u8?auth=*** refused"_s,
                           u"stream: Failed to open http://c.example/base/jane/***/7.ts"_s}));
    EXPECT_EQ(r.machine.lastError(), u"Failed to open http://c.example/base/jane/***/7.ts"_s);
}

TEST(MpvStateMachineTest, NothingIsReportedAfterClose)
{
    Recorder r;
    r.run(opensAndPlays());
    // close comes before the later user action, pause report, open and error, none of which may
    // report a status.
    r.machine.close();
    r.run({userPause(), pauseIs(true), opened(), error("stream", "x")});
    // Only the three statuses from before close may appear.
    EXPECT_EQ(r.text(), QStringLiteral("loading buffering playing"));
}
