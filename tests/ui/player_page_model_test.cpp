// The player page's logic against a scripted engine and a scripted stream rescue, without a window:
// recovery of failing addresses, queue moves, progress, the next-episode card, the controls'
// timer and the keys.
#include "ui/player/player_page_model.h"

#include "scripted_player.h"
#include "ui/player/display_awake.h"

#include "support/interface_language.h"
#include "support/run_task.h"
#include "support/wait_until.h"

#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

using namespace std::chrono_literals;
using namespace scripted;

using namespace Qt::StringLiterals;

namespace {

// One hour. A timer given this in Timing does not fire within any test, so only the timers a test
// sets are live.
constexpr auto kNever = std::chrono::hours(1);

// One call of an entry's onProgress, tagged with the entry's title. Position and duration are in
// seconds, so 754300 ms arrives as 754.3.
struct Progress
{
    QString title;
    double position;
    double duration;
};

// Keeps the last value the page passed to setAwake, so a test can read whether the display is held
// awake.
class RecordingAwake : public DisplayAwake
{
public:
    void setAwake(bool awake) override { this->awake = awake; }
    bool awake = false;
};

class PlayerPage : public ::testing::Test
{
protected:
    // Builds an entry whose onProgress and onFinished append to progress and finished under its
    // title, so a test can tell which entry reported after a move.
    PlayerEntry entry(const QString &title, PlaybackSource source)
    {
        PlayerEntry e;
        e.title = title;
        e.source = std::move(source);
        e.onProgress = [this, title](double p, double d) { progress.append({title, p, d}); };
        e.onFinished = [this, title] { finished.append(title); };
        return e;
    }

    // Opens the page on the entry, with the queue when given; the timers never fire unless set.
    void open(PlayerEntry first, std::optional<PlayerQueue> queue = std::nullopt,
              PlayerPageModel::Timing timing = {kNever, kNever, kNever}, double lead = 60)
    {
        PlayerPageModel::Deps deps;
        // Each engine the page makes gets the shared open log and becomes the fixture's engine, so
        // after a reopen engine points at the newest one.
        deps.makeEngine = [this] {
            auto made = std::make_unique<ScriptedPlayer>();
            made->openLog = openLog;
            engine = made.get();
            return made;
        };
        // Every rescue the page starts goes to the scripted rescue. Its answers come from
        // prepared, or from a test answering one of the recorded calls.
        deps.rescue = rescue.function();
        deps.awake = &awake;
        deps.timing = timing;
        page = std::make_unique<PlayerPageModel>(PlayerPageParams{std::move(first), std::move(queue), lead},
                                                 std::move(deps));
        // start must have made an engine. The looping tests clear engine before reopening, so a
        // previous page's engine cannot pass this check.
        page->start(nullptr);
        ASSERT_NE(engine, nullptr);
    }

    // The page's queue of four episodes, each with its own address.
    PlayerQueue season(int index)
    {
        // Four labels and entries, e1.mkv to e4.mkv for positions 0 to 3; the returned queue
        // starts at index.
        episodes.labels = {u"T1 · E1"_s, u"T1 · E2"_s, u"T1 · E3"_s, u"T1 · E4"_s};
        for (int i = 0; i < 4; ++i)
            episodes.entries[i] = entry(episodes.labels[i], sourceAt(u"http://vod.test/e%1.mkv"_s.arg(i + 1)));
        return episodes.queue(index);
    }

    // The URLs of every source the current engine opened, in order.
    QStringList openedUrls() const
    {
        QStringList out;
        for (const PlaybackSource &s : engine->opened)
            out.append(s.url.toString());
        return out;
    }

    // Puts the engine in the playing state at a position within a known duration, the state most
    // tests need before acting.
    void playAt(std::chrono::milliseconds position, std::chrono::milliseconds duration)
    {
        engine->setStatus(PlaybackStatus::playing);
        engine->setDuration(duration);
        engine->setPosition(position);
    }

    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    ScriptedRescue rescue;
    ScriptedQueue episodes;
    RecordingAwake awake;
    // Gone once the page closed: the page disposes of its engine.
    QPointer<ScriptedPlayer> engine;
    // Shared with every engine, so opens still count after the page that owned an engine has
    // disposed of it.
    std::shared_ptr<QStringList> openLog = std::make_shared<QStringList>();
    QList<Progress> progress;
    QStringList finished;
    // Replaced by each open; assigning a new page destroys the previous one.
    std::unique_ptr<PlayerPageModel> page;
};

// Recovery -----------------------------------------------------------------------------------------

// Each failure goes one step further: rescue of the address, the fallback address once, rescue of
// the fallback, then the failure panel. A rescued address that fails goes straight on.
TEST_F(PlayerPage, FailingAddressesAreRecoveredInOrderUntilThePanel)
{
    // a is the entry's address and b its fallback; aRescued and bRescued are what the rescue
    // answers for each.
    const QString a = u"http://panel.test/live/u/p/7.m3u8"_s;
    const QString b = u"http://panel.test/live/u/p/7.ts"_s;
    const PlaybackSource aRescued = sourceAt(u"http://10.0.0.5/live/u/p/7.m3u8"_s, true);
    const PlaybackSource bRescued = sourceAt(u"http://edge.test/live/u/p/7.ts"_s, true);
    struct Case
    {
        const char *name;
        std::optional<QString> fallback;
        // One answer per rescue call, in call order. nullopt means the rescue found no other
        // address.
        std::vector<std::optional<PlaybackSource>> answers;
        // opened lists every URL the engine opens; probed lists every URL the rescue is asked
        // about.
        QStringList opened;
        QStringList probed;
    };
    // Example, "channel, first address rescued": a fails and its rescue answers aRescued, which
    // opens. aRescued fails and goes straight to b, unprobed. b fails, its rescue answers nothing,
    // and the panel shows. That gives opened a, aRescued, b and probed a, b.
    const std::vector<Case> cases = {
        {"channel, nothing rescued", b, {std::nullopt, std::nullopt}, {a, b}, {a, b}},
        {"channel, first address rescued", b, {aRescued, std::nullopt}, {a, aRescued.url.toString(), b}, {a, b}},
        {"channel, fallback rescued", b, {std::nullopt, bRescued}, {a, b, bRescued.url.toString()}, {a, b}},
        {"movie, rescued address fails too", std::nullopt, {aRescued}, {a, aRescued.url.toString()}, {a}},
        {"movie, nothing rescued", std::nullopt, {std::nullopt}, {a}, {a}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rescue and a cleared engine for each case, so the answers and the open check
        // start over.
        rescue = ScriptedRescue();
        rescue.prepared.assign(c.answers.begin(), c.answers.end());
        engine = nullptr;
        open(entry(u"Canal"_s, sourceAt(a, true, c.fallback)));

        int failures = 0;
        // Fails whatever is open until the page gives up; the cap of 10 stops a recovery that
        // never ends.
        while (page->status() != PlaybackStatus::failed && failures < 10) {
            engine->fail(u"stream: HTTP error 403 number %1"_s.arg(failures));
            ++failures;
        }
        EXPECT_EQ(openedUrls(), c.opened);
        EXPECT_EQ(rescue.probedUrls(), c.probed);
        // Each open met exactly one failure: for example, three opens and three failures.
        EXPECT_EQ(failures, c.opened.size()) << "each address that was opened failed once";
        EXPECT_TRUE(page->failed());
        EXPECT_FALSE(page->busy());
        // The 403 in the engine's line becomes the friendly text. The raw line of the last
        // failure, numbered failures − 1, stays as the detail.
        EXPECT_EQ(
            page->failureText(),
            u"No se pudo reproducir\nEl servidor no deja ver este vídeo (error 403). Puede que la cuenta no "
            u"tenga permiso o esté usando todas sus conexiones."_s);
        EXPECT_EQ(page->failureDetail(), u"stream: HTTP error 403 number %1"_s.arg(failures - 1))
            << "the engine's own line, as detail";
        // No rescued or fallback source opened after the first may carry a fallback of its own.
        for (qsizetype i = 1; i < engine->opened.size(); ++i)
            EXPECT_EQ(engine->opened[i].fallbackUrl, std::nullopt) << "only the entry's own source has the fallback";
    }
}

// A film whose stream broke off after it had played: rescued first, then the failure panel. A
// rescued address goes on from where the film stopped, the progress stays and the film never
// counts as finished.
TEST_F(PlayerPage, AFilmCutOffMidwayIsRescuedFromWhereItStopped)
{
    const QString cutOff = u"La emisión se cortó antes del final."_s;
    // The film began 12 s into the file.
    PlaybackSource film = sourceAt(u"http://vod.test/film.mkv"_s);
    film.start = 12s;
    // As the rescue makes it: the source at another address, its start kept.
    const PlaybackSource redirected = film.withUrl(*Uri::parse(u"http://cdn.test/film.mkv"_s));
    rescue.prepared = {redirected};
    open(entry(u"Película"_s, film));
    // The film is playing at 37 s of 180 s when the stream breaks.
    playAt(37s, 180s);
    engine->fail(cutOff);
    // The cut-off is rescued once, on the film's own address.
    EXPECT_EQ(rescue.probedUrls(), QStringList{u"http://vod.test/film.mkv"_s});
    ASSERT_EQ(engine->opened.size(), 2);
    EXPECT_EQ(engine->opened[1].url, redirected.url);
    EXPECT_EQ(engine->opened[1].start, 37s) << "where it stopped, not where it began";
    EXPECT_FALSE(page->failed());

    // The rescued address breaks too, at 52 s. With no fallback and the rescue spent, the panel
    // shows without a third open.
    engine->setStatus(PlaybackStatus::playing);
    engine->setPosition(52s);
    engine->fail(cutOff);
    EXPECT_EQ(engine->opened.size(), 2);
    EXPECT_TRUE(page->failed());
    EXPECT_EQ(page->failureText(), u"No se pudo reproducir\n"_s + cutOff);
    // Closing saves the last position, 52 of 180, once. A cut-off film is never reported finished.
    page->close();
    EXPECT_TRUE(finished.isEmpty());
    ASSERT_EQ(progress.size(), 1);
    EXPECT_DOUBLE_EQ(progress[0].position, 52);
    EXPECT_DOUBLE_EQ(progress[0].duration, 180);
}

TEST_F(PlayerPage, TheFallbackIsTheEntrysSourceAtItsOtherAddressWithoutHeaders)
{
    // A live source with a fallback, a user agent and a Host header.
    PlaybackSource source = sourceAt(u"http://panel.test/live/u/p/7.m3u8"_s, true, u"http://panel.test/live/u/p/7.ts"_s);
    source.userAgent = u"VLC/3"_s;
    source.headers.insert(u"Host"_s, u"panel.test"_s);
    PlaybackSource rescued = source.withUrl(*Uri::parse(u"http://10.1.1.1/live/u/p/7.m3u8"_s));
    // The rescue's answer keeps the Host header.
    rescued.headers.insert(u"Host"_s, u"panel.test"_s);
    rescue.prepared = {rescued};
    open(entry(u"Canal"_s, source));

    engine->fail(u"tcp: Connection refused"_s);
    ASSERT_EQ(engine->opened.size(), 2);
    EXPECT_EQ(engine->opened[1], rescued) << "the rescued source is opened as the rescue made it";
    // The rescued address fails, and the fallback opens next with no rescue in between.
    engine->fail(u"tcp: Connection refused"_s);
    ASSERT_EQ(engine->opened.size(), 3);
    const PlaybackSource &fallback = engine->opened[2];
    EXPECT_EQ(fallback.url.toString(), u"http://panel.test/live/u/p/7.ts"_s);
    // The fallback keeps the entry's user agent and live flag but drops its headers.
    EXPECT_TRUE(fallback.headers.isEmpty());
    EXPECT_EQ(fallback.userAgent, source.userAgent);
    EXPECT_TRUE(fallback.isLive);
}

TEST_F(PlayerPage, ASecondFailureDuringARescueChangesNothing)
{
    open(entry(u"Canal"_s, sourceAt(u"http://panel.test/a.m3u8"_s, true, u"http://panel.test/a.ts"_s)));
    // The first failure starts a rescue, which stays pending until a test answers it.
    engine->fail(u"tcp: Connection refused"_s);
    ASSERT_EQ(rescue.calls.size(), 1);
    EXPECT_TRUE(page->rescuing());
    EXPECT_TRUE(page->busy()) << "the spinner shows while the rescue runs";

    // A failure while the rescue is pending starts no second rescue and opens nothing.
    engine->fail(u"tcp: Connection refused"_s);
    EXPECT_EQ(rescue.calls.size(), 1);
    EXPECT_EQ(engine->opened.size(), 1);
    EXPECT_FALSE(page->failed());

    // Nothing is rescued, so the fallback opens and the rescue ends.
    rescue.calls[0]->answer(std::nullopt);
    EXPECT_EQ(openedUrls(), (QStringList{u"http://panel.test/a.m3u8"_s, u"http://panel.test/a.ts"_s}));
    EXPECT_FALSE(page->rescuing());
}

// The engine got the stream to play after it had reported the failure (libmpv reconnected by
// itself): the page drops the recovery it had started, whatever the rescue answers, and plays.
TEST_F(PlayerPage, PlaybackThatStartsDuringARescueEndsTheRecovery)
{
    // Both a missing and a found address must be ignored once playback has resumed.
    const std::vector<std::optional<PlaybackSource>> answers = {std::nullopt,
                                                                sourceAt(u"http://10.0.0.1/film.mkv"_s)};
    for (const std::optional<PlaybackSource> &answer : answers) {
        SCOPED_TRACE(answer ? "an address" : "nothing");
        engine = nullptr;
        open(entry(u"Película"_s, sourceAt(u"http://vod.test/film.mkv"_s)));
        engine->fail(u"tcp: Connection refused"_s);
        ASSERT_TRUE(page->rescuing());
        // Buffering alone clears the rescue state, before any answer arrives.
        engine->setStatus(PlaybackStatus::buffering);
        EXPECT_FALSE(page->rescuing());
        playAt(2s, 10min);
        EXPECT_FALSE(page->busy()) << "no spinner over the film";

        // The late answer is dropped, and the film's address stays the only one opened.
        rescue.calls.last()->answer(answer);
        EXPECT_EQ(engine->opened.size(), 1) << "nothing opened over the film";
        EXPECT_EQ(page->status(), PlaybackStatus::playing);
        EXPECT_FALSE(page->failed());
        EXPECT_FALSE(page->busy());
    }
}

// Once the failure panel shows, playback that starts after all takes it away: the page plays.
TEST_F(PlayerPage, PlaybackThatStartsAfterThePanelShowedTakesThePanelAway)
{
    rescue.prepared = {std::nullopt};
    // The three timings, in the order the other tests use them: controls hide after 40 ms, the
    // flash never clears, progress saves every 20 ms.
    open(entry(u"Película"_s, sourceAt(u"http://vod.test/film.mkv"_s)), std::nullopt, {40ms, kNever, 20ms});
    // The only rescue answers nothing and there is no fallback, so the first failure shows the
    // panel.
    engine->fail(u"tcp: Connection refused"_s);
    ASSERT_TRUE(page->failed());
    engine->setStatus(PlaybackStatus::buffering);
    // Buffering and then playing at 12 s clears the panel and its text.
    playAt(12s, 10min);
    EXPECT_FALSE(page->failed());
    EXPECT_EQ(page->failureText(), QString());
    EXPECT_EQ(page->playToolTip(), u"Pausa"_s);
    EXPECT_TRUE(test_support::waitUntil([&] { return !page->controlsShown(); }, 2s))
        << "they hide while it plays";
    EXPECT_TRUE(test_support::waitUntil([&] { return !progress.isEmpty(); }, 2s)) << "progress is saved";
}

// A rescue that completes after the user moved on belongs to the entry that was left: it must
// not open that entry's address over the new one, nor hold up the new entry's own recovery.
TEST_F(PlayerPage, ARescueThatCompletesAfterAMoveIsDropped)
{
    // Only entry 1 is scripted; entry 0 is the one opened directly.
    ScriptedQueue channels;
    channels.labels = {u"Uno"_s, u"Dos"_s};
    channels.entries[1] = entry(u"Dos"_s, sourceAt(u"http://panel.test/2.m3u8"_s, true, u"http://panel.test/2.ts"_s));
    open(entry(u"Uno"_s, sourceAt(u"http://panel.test/1.m3u8"_s, true, u"http://panel.test/1.ts"_s)),
         channels.queue(0));
    // Uno fails and its rescue is left pending.
    engine->fail(u"tcp: Connection refused"_s);
    ASSERT_EQ(rescue.calls.size(), 1);

    // Moving to Dos while Uno's rescue runs drops that rescue's state.
    page->go(1);
    ASSERT_EQ(page->index(), 1);
    ASSERT_EQ(engine->lastUrl(), u"http://panel.test/2.m3u8"_s);
    EXPECT_FALSE(page->rescuing());

    // Uno's rescue now answers with an address, which must not be opened.
    rescue.calls[0]->answer(sourceAt(u"http://10.0.0.1/1.m3u8"_s, true));
    EXPECT_EQ(engine->lastUrl(), u"http://panel.test/2.m3u8"_s) << "the old entry's rescue opened over the new one";
    EXPECT_EQ(page->current().url.toString(), u"http://panel.test/2.m3u8"_s);
    EXPECT_EQ(page->title(), u"Dos"_s);

    // The new entry recovers on its own.
    engine->fail(u"tcp: Connection refused"_s);
    ASSERT_EQ(rescue.calls.size(), 2);
    EXPECT_EQ(rescue.calls[1]->source.url.toString(), u"http://panel.test/2.m3u8"_s);
    rescue.calls[1]->answer(std::nullopt);
    // Dos's own rescue answers nothing, so its fallback opens.
    EXPECT_EQ(engine->lastUrl(), u"http://panel.test/2.ts"_s);
}

TEST_F(PlayerPage, ARescueThatCompletesAfterTheCloseDoesNothing)
{
    open(entry(u"Canal"_s, sourceAt(u"http://panel.test/a.m3u8"_s, true, u"http://panel.test/a.ts"_s)));
    engine->fail(u"tcp: Connection refused"_s);
    // Closing with the rescue still pending destroys the engine.
    page->close();
    EXPECT_EQ(engine, nullptr) << "the engine goes with the page";
    // The late answer opens nothing: the shared log still holds only the first open.
    rescue.calls[0]->answer(sourceAt(u"http://10.0.0.1/a.m3u8"_s, true));
    EXPECT_EQ(openLog->size(), 1);
}

// Queue moves --------------------------------------------------------------------------------------

TEST_F(PlayerPage, AMoveOpensTheNextEntryAndStartsItOver)
{
    open(entry(u"T1 · E1"_s, sourceAt(u"http://vod.test/e1.mkv"_s)), season(0));
    // E1's failure is rescued to a moved address and its card is cancelled, so both per-entry
    // flags are set before the move.
    engine->fail(u"stream: 404"_s);
    rescue.calls[0]->answer(sourceAt(u"http://vod.test/e1-moved.mkv"_s));
    page->cancelNext();
    // At 10 min of 45 min, saved as 600 s when the move leaves E1.
    playAt(10min, 45min);

    page->go(1);
    EXPECT_EQ(page->index(), 1);
    EXPECT_EQ(page->title(), u"T1 · E2"_s);
    EXPECT_EQ(engine->lastUrl(), u"http://vod.test/e2.mkv"_s);
    // The new entry starts over at loading and position 0, whatever E1's state was.
    EXPECT_EQ(page->status(), PlaybackStatus::loading);
    EXPECT_EQ(page->position(), 0ms);
    EXPECT_FALSE(page->switching());
    EXPECT_TRUE(page->hasPrevious());
    EXPECT_EQ(page->previousToolTip(), u"Anterior: T1 · E1"_s);
    EXPECT_EQ(page->nextToolTip(), u"Siguiente: T1 · E3"_s);
    // Progress of the entry left, before the move.
    ASSERT_EQ(progress.size(), 1);
    EXPECT_EQ(progress[0].title, u"T1 · E1"_s);
    EXPECT_DOUBLE_EQ(progress[0].position, 600);
    // The per-entry flags start over: a failure is rescued again, the card shows again.
    engine->fail(u"stream: 404"_s);
    // E2's failure is rescued even though E1 already used its rescue.
    EXPECT_EQ(rescue.calls.size(), 2);
}

TEST_F(PlayerPage, APositionThatCannotBePreparedLeavesTheEntryPlaying)
{
    // With false, entryAt gives no entry; with true, entryAt throws. Both must leave Uno playing.
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "entryAt failed" : "entryAt answered none");
        ScriptedQueue queue;
        queue.labels = {u"Uno"_s, u"Dos"_s};
        queue.throws = throws;
        engine = nullptr;
        open(entry(u"Uno"_s, sourceAt(u"http://vod.test/1.mkv"_s)), queue.queue(0));
        // The spy is attached after open, so only messages from the move are counted.
        QSignalSpy messages(page.get(), &PlayerPageModel::message);
        playAt(5s, 10min);

        // The failed move reports one message, stays at index 0 and opens nothing.
        page->go(1);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0][0].toString(), u"No se pudo preparar la reproducción."_s);
        EXPECT_EQ(page->index(), 0);
        EXPECT_FALSE(page->switching());
        EXPECT_EQ(engine->opened.size(), 1);
        EXPECT_EQ(page->status(), PlaybackStatus::playing);
        EXPECT_EQ(page->title(), u"Uno"_s);
    }
}

TEST_F(PlayerPage, MovesGoOneAtATimeAndStayInsideTheQueue)
{
    open(entry(u"T1 · E1"_s, sourceAt(u"http://vod.test/e1.mkv"_s)), season(0));
    // At index 0 a backward move asks the queue for nothing.
    page->go(-1);
    EXPECT_TRUE(episodes.asked.isEmpty()) << "no position before the first";

    // The gate holds the next entry, so the move stays switching until the gate opens.
    episodes.hold = std::make_shared<Gate>();
    page->go(1);
    EXPECT_TRUE(page->switching());
    EXPECT_TRUE(page->busy());
    // Moves during a switch are ignored, so only position 1 was asked for.
    page->go(1);
    page->go(-1);
    EXPECT_EQ(episodes.asked, QList<int>{1});
    episodes.hold->open();
    EXPECT_EQ(page->index(), 1);
    EXPECT_FALSE(page->switching());

    // Without the gate each move completes at once: 1 → 2 → 3.
    episodes.hold.reset();
    page->go(1);
    page->go(1);
    EXPECT_EQ(page->index(), 3);
    // At index 3, the last of four, a forward move asks for nothing.
    page->go(1);
    EXPECT_EQ(episodes.asked, (QList<int>{1, 2, 3})) << "no position after the last";
    EXPECT_FALSE(page->hasNext());
}

TEST_F(PlayerPage, AWaitForAnEntryThatEndsAfterTheCloseDoesNothing)
{
    open(entry(u"T1 · E1"_s, sourceAt(u"http://vod.test/e1.mkv"_s)), season(0));
    // The close comes while entry 1 is held. Opening the gate afterwards must open nothing,
    // leaving one open in the log.
    episodes.hold = std::make_shared<Gate>();
    page->go(1);
    page->close();
    episodes.hold->open();
    EXPECT_EQ(openLog->size(), 1);
}

TEST_F(PlayerPage, TheEndCallsOnFinishedOnceAndMovesOnUnlessCancelled)
{
    open(entry(u"T1 · E1"_s, sourceAt(u"http://vod.test/e1.mkv"_s)), season(0));
    // At 44 of 45 min, then the end.
    playAt(44min, 45min);
    engine->setStatus(PlaybackStatus::ended);
    // The end reports E1 finished once and moves straight on to E2.
    EXPECT_EQ(finished, QStringList{u"T1 · E1"_s});
    EXPECT_EQ(page->index(), 1);
    EXPECT_EQ(page->status(), PlaybackStatus::loading) << "the next entry's status, not the end of the last";

    // One second past E2's 44 min, with its move cancelled.
    playAt(44min + 1s, 45min);
    page->cancelNext();
    // End, pause, then end again. E2 is reported finished once, and the cancel keeps the page on
    // E2's end.
    engine->setStatus(PlaybackStatus::ended);
    engine->setStatus(PlaybackStatus::paused);
    engine->setStatus(PlaybackStatus::ended);
    EXPECT_EQ(finished, (QStringList{u"T1 · E1"_s, u"T1 · E2"_s}));
    EXPECT_EQ(page->index(), 1) << "cancelled: the end stays";
    EXPECT_EQ(page->status(), PlaybackStatus::ended);

    // The last episode of the season stays on its end.
    page->go(1);
    page->go(1);
    ASSERT_EQ(page->index(), 3);
    // E4 ends with no next entry: finished is reported and the page stays on its end.
    playAt(44min, 45min);
    engine->setStatus(PlaybackStatus::ended);
    EXPECT_EQ(page->index(), 3);
    EXPECT_EQ(finished.last(), u"T1 · E4"_s);
    EXPECT_EQ(page->status(), PlaybackStatus::ended);
}

// After the end, a seek back starts a new viewing of the same film: its progress is saved again
// and its next end counts again.
TEST_F(PlayerPage, ASeekBackAfterTheEndSavesProgressAgain)
{
    // Progress saves every 20 ms, and no other timer fires.
    open(entry(u"Película"_s, sourceAt(u"http://vod.test/film.mkv"_s)), std::nullopt, {kNever, kNever, 20ms});
    playAt(2699s, 2700s);
    engine->setStatus(PlaybackStatus::ended);
    ASSERT_EQ(finished, QStringList{u"Película"_s});
    EXPECT_TRUE(page->finished());

    // 600 s back from 2699 s gives one seek to 2099 s.
    page->seekBy(-600);
    ASSERT_EQ(engine->seeks, QList<std::chrono::milliseconds>{2099s});
    engine->setPosition(2099s);
    // Playing again clears finished, so saving resumes at 2099 s.
    engine->setStatus(PlaybackStatus::playing);
    EXPECT_FALSE(page->finished());
    progress.clear();
    ASSERT_TRUE(test_support::waitUntil([&] { return !progress.isEmpty(); }, 2s))
        << "progress is saved again";
    EXPECT_DOUBLE_EQ(progress.last().position, 2099);

    // A second end counts the film finished a second time.
    engine->setPosition(2699s);
    engine->setStatus(PlaybackStatus::ended);
    EXPECT_EQ(finished, (QStringList{u"Película"_s, u"Película"_s}));
}

TEST_F(PlayerPage, ALiveChannelThatEndsMovesToTheNextChannel)
{
    ScriptedQueue channels;
    channels.labels = {u"Uno"_s, u"Dos"_s};
    // Only Dos is scripted. A live entry moves on at its end like an episode.
    channels.entries[1] = entry(u"Dos"_s, sourceAt(u"http://panel.test/2.ts"_s, true));
    open(entry(u"Uno"_s, sourceAt(u"http://panel.test/1.ts"_s, true)), channels.queue(0));
    engine->setStatus(PlaybackStatus::playing);
    engine->setStatus(PlaybackStatus::ended);
    EXPECT_EQ(page->index(), 1);
    EXPECT_EQ(engine->lastUrl(), u"http://panel.test/2.ts"_s);
}

// Progress -----------------------------------------------------------------------------------------

TEST_F(PlayerPage, ProgressIsSavedEveryFewSecondsOnlyOnceItMeansSomething)
{
    // Progress saves every 20 ms, so 80 ms covers four ticks.
    open(entry(u"Película"_s, sourceAt(u"http://vod.test/film.mkv"_s)), std::nullopt, {kNever, kNever, 20ms});
    // Duration unknown.
    engine->setStatus(PlaybackStatus::playing);
    // At 12 s with no duration, nothing is saved.
    engine->setPosition(12s);
    test_support::spinFor(80ms);
    EXPECT_TRUE(progress.isEmpty());
    // In the first second.
    engine->setDuration(2700s);
    // 800 ms of 2700 s is inside the first second, so nothing is saved.
    engine->setPosition(800ms);
    test_support::spinFor(80ms);
    EXPECT_TRUE(progress.isEmpty());

    // At 12 s of a known duration, each tick saves, and every save carries 12 and 2700.
    engine->setPosition(12s);
    ASSERT_TRUE(test_support::waitUntil([&] { return progress.size() >= 3; }));
    for (const Progress &p : progress) {
        EXPECT_DOUBLE_EQ(p.position, 12);
        EXPECT_DOUBLE_EQ(p.duration, 2700);
    }
    page->close();
    const qsizetype afterClose = progress.size();
    // After the close, no tick saves again.
    test_support::spinFor(80ms);
    EXPECT_EQ(progress.size(), afterClose) << "the timer stops with the page";
}

TEST_F(PlayerPage, ProgressIsSavedOnCloseButNeverAfterTheEnd)
{
    // No periodic saves here, so only the close saves.
    open(entry(u"Película"_s, sourceAt(u"http://vod.test/film.mkv"_s)));
    playAt(754300ms, 2700s);
    page->close();
    ASSERT_EQ(progress.size(), 1);
    EXPECT_DOUBLE_EQ(progress[0].position, 754.3);

    progress.clear();
    engine = nullptr;
    open(entry(u"Película"_s, sourceAt(u"http://vod.test/film.mkv"_s)));
    playAt(2699s, 2700s);
    engine->setStatus(PlaybackStatus::ended);
    // After the end, neither an explicit save nor the close reports progress; the end reported
    // finished once.
    page->save();
    page->close();
    EXPECT_TRUE(progress.isEmpty());
    EXPECT_EQ(finished, QStringList{u"Película"_s});
}

// The next-episode card ----------------------------------------------------------------------------

TEST_F(PlayerPage, TheNextEpisodeCardShowsInTheLastMinute)
{
    struct Case
    {
        std::chrono::milliseconds position;
        bool visible;
        const char *button;
    };
    // With a 60 s lead, the card shows from 60 s before the end until the end. The button shows
    // the remaining seconds rounded up: 45:00 − 44:18.8 leaves 41.2 s, shown as 42, and 0.5 s
    // shows 1. At 43:59, 61 s remain, and at 45:00 none remain, so neither shows a card.
    const std::vector<Case> cases = {
        {43min + 59s, false, ""},
        {44min, true, "Ver ahora · 60 s"},
        {44min + 18800ms, true, "Ver ahora · 42 s"},
        {44min + 59500ms, true, "Ver ahora · 1 s"},
        {45min, false, ""},
    };
    open(entry(u"T1 · E1"_s, sourceAt(u"http://vod.test/e1.mkv"_s)), season(0));
    engine->setStatus(PlaybackStatus::playing);
    engine->setDuration(45min);
    page->tapPage(); // the controls hide: the card alone keeps the countdown moving
    for (const Case &c : cases) {
        SCOPED_TRACE(c.position.count());
        engine->setPosition(c.position);
        EXPECT_EQ(page->nextVisible(), c.visible);
        if (c.visible) {
            EXPECT_EQ(page->nextButtonText(), QString::fromUtf8(c.button));
            EXPECT_EQ(page->nextLabel(), u"T1 · E2"_s);
        }
    }

    // Cancelling hides the card mid-countdown.
    engine->setPosition(44min + 30s);
    page->cancelNext();
    EXPECT_FALSE(page->nextVisible());
}

// Cancel acts on the move the card shows: a press while the end is still preparing the next
// episode keeps the end, and a press that arrives once the next episode opened, with no card
// up, is not carried over to that episode's end.
TEST_F(PlayerPage, CancelActsOnTheMoveTheCardShowsAndNotOnTheNextEpisodes)
{
    open(entry(u"T1 · E1"_s, sourceAt(u"http://vod.test/e1.mkv"_s)), season(0));
    // Two seconds before the end. The gate holds E2, so the end's move is still preparing when
    // cancelled.
    playAt(44min + 58s, 45min);
    episodes.hold = std::make_shared<Gate>();
    engine->setStatus(PlaybackStatus::ended);
    ASSERT_TRUE(page->switching()) << "the end's move waits for the next episode";
    // Cancel during the switch: when the gate opens, E2 is not opened and E1 stays ended.
    page->cancelNext();
    episodes.hold->open();
    EXPECT_EQ(page->index(), 0) << "cancelled while preparing: the end stays on E1";
    EXPECT_EQ(openLog->size(), 1);
    EXPECT_FALSE(page->switching());
    EXPECT_EQ(page->status(), PlaybackStatus::ended);

    // Watch now still moves on; a late press lands on E2 at its start, with no card up.
    episodes.hold.reset();
    page->go(1);
    ASSERT_EQ(page->index(), 1);
    playAt(0ms, 45min);
    EXPECT_FALSE(page->nextVisible());
    // A cancel with no card up; E2's own card and end still act as usual.
    page->cancelNext();
    playAt(44min + 30s, 45min);
    EXPECT_TRUE(page->nextVisible()) << "E2's own card shows";
    // E2's end moves on to E3.
    engine->setStatus(PlaybackStatus::ended);
    EXPECT_EQ(page->index(), 2) << "E2's end moves on to E3";
}

TEST_F(PlayerPage, TheNextEpisodeCardNeverShowsForTheLastEpisodeLiveOrWithoutDuration)
{
    struct Case
    {
        const char *name;
        bool live;
        int index;
        std::chrono::milliseconds duration;
        double lead;
        bool visible;
    };
    // Every case is at 44:30 of 45 min, so 30 s remain. The last episode (index 3) has no next
    // entry, live and unknown-duration entries never show the card, and a 20 s lead has not begun
    // with 30 s left.
    const std::vector<Case> cases = {
        {"episode", false, 0, 45min, 60, true},
        {"last episode", false, 3, 45min, 60, false},
        {"live", true, 0, 45min, 60, false},
        {"duration unknown", false, 0, 0ms, 60, false},
        {"shorter lead", false, 0, 45min, 20, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        engine = nullptr;
        PlayerQueue queue = season(c.index);
        open(entry(u"E"_s, sourceAt(u"http://vod.test/e.mkv"_s, c.live)), queue, {kNever, kNever, kNever}, c.lead);
        engine->setStatus(PlaybackStatus::playing);
        engine->setDuration(c.duration);
        engine->setPosition(44min + 30s);
        EXPECT_EQ(page->nextVisible(), c.visible);
    }
}

// Controls, keys and the rest of the page ----------------------------------------------------------

TEST_F(PlayerPage, ControlsHideAfterTheTimeOnlyWhilePlaying)
{
    // Controls hide after 40 ms; the other timers never fire.
    open(entry(u"Película"_s, sourceAt(u"http://vod.test/film.mkv"_s)), std::nullopt, {40ms, kNever, kNever});
    engine->setStatus(PlaybackStatus::paused);
    // Three timer lengths pass while paused, and the controls stay.
    test_support::spinFor(120ms);
    EXPECT_TRUE(page->controlsShown()) << "paused: they never hide";

    // Toggling while paused calls play once.
    page->togglePlay();
    EXPECT_EQ(engine->plays, 1);
    engine->setStatus(PlaybackStatus::playing);
    EXPECT_TRUE(page->controlsShown());
    EXPECT_TRUE(test_support::waitUntil([&] { return !page->controlsShown(); }, 2s)) << "4 s after the play";

    // Buffering outlasts the timer: once it ends by itself, the controls stay until a tap.
    page->tapPage();
    // The tap above brings the hidden controls back. Buffering for three timer lengths, then
    // playing, leaves them shown.
    engine->setStatus(PlaybackStatus::buffering);
    test_support::spinFor(120ms);
    engine->setStatus(PlaybackStatus::playing);
    test_support::spinFor(120ms);
    EXPECT_TRUE(page->controlsShown());
    // Each tap toggles the controls.
    page->tapPage();
    EXPECT_FALSE(page->controlsShown());
    page->tapPage();
    EXPECT_TRUE(page->controlsShown());
}

TEST_F(PlayerPage, DraggingKeepsTheControlsAndSeeksWhenItEnds)
{
    open(entry(u"Película"_s, sourceAt(u"http://vod.test/film.mkv"_s)), std::nullopt, {40ms, kNever, kNever});
    // 10 s into a 2 h film; drag values are in milliseconds.
    playAt(10s, 2h);
    // 600000 ms is 10:00, shown against 2:00:00 even though the engine is at 10 s.
    page->dragStart(600'000);
    EXPECT_TRUE(page->dragging());
    EXPECT_EQ(page->clockText(), u"10:00 / 2:00:00"_s) << "the clock follows the drag";
    // A drag lasting about four timer lengths keeps the controls shown.
    test_support::spinFor(150ms);
    EXPECT_TRUE(page->controlsShown()) << "a drag longer than the timer";
    page->dragMove(3'723'456.6);
    EXPECT_DOUBLE_EQ(page->seekValue(), 3'723'456.6);
    page->dragEnd();
    // 3723456.6 ms is rounded to the nearest millisecond, 3723457 ms.
    EXPECT_EQ(engine->seeks, QList<std::chrono::milliseconds>{3'723'457ms});
    EXPECT_FALSE(page->dragging());
    // Once the drag is over, the value follows the engine again: 10 s is 10000 ms.
    EXPECT_DOUBLE_EQ(page->seekValue(), 10'000) << "back to the engine's position";
    // After the drag ends, the hide timer runs again.
    EXPECT_TRUE(test_support::waitUntil([&] { return !page->controlsShown(); }, 2s));
}

TEST_F(PlayerPage, KeysWhileTheControlsAreHidden)
{
    struct Case
    {
        const char *name;
        bool live;
        int key;
        bool handled;
        std::optional<std::chrono::milliseconds> seek;
        QString flash;
        bool focusPlay;
        int index;
    };
    // Each case starts at 10 min, with the controls hidden, on E2 of the season (index 1). On
    // demand, Left and rewind go back 10 s to 590 s, Right goes ahead 10 s to 610 s, and fast
    // forward goes ahead 30 s to 630 s. Enter, Select and Up show the controls and ask for focus
    // on play, while Escape and Space are left unhandled. Live, Left only shows the controls and
    // fast forward is unhandled. Down goes to index 2 and Channel Up to index 0, each flashing
    // that entry's label.
    const std::vector<Case> cases = {
        {"left", false, Qt::Key_Left, true, 590s, u"\u221210 s"_s, false, 1},
        {"right", false, Qt::Key_Right, true, 610s, u"+10 s"_s, false, 1},
        {"fast forward", false, Qt::Key_AudioForward, true, 630s, u"+30 s"_s, false, 1},
        {"rewind", false, Qt::Key_AudioRewind, true, 590s, u"\u221210 s"_s, false, 1},
        {"enter", false, Qt::Key_Return, true, std::nullopt, {}, true, 1},
        {"keypad enter", false, Qt::Key_Enter, true, std::nullopt, {}, true, 1},
        {"select", false, Qt::Key_Select, true, std::nullopt, {}, true, 1},
        {"up on demand", false, Qt::Key_Up, true, std::nullopt, {}, true, 1},
        {"escape", false, Qt::Key_Escape, false, std::nullopt, {}, false, 1},
        {"space", false, Qt::Key_Space, false, std::nullopt, {}, false, 1},
        {"live left", true, Qt::Key_Left, true, std::nullopt, {}, true, 1},
        {"live fast forward", true, Qt::Key_AudioForward, false, std::nullopt, {}, false, 1},
        {"live down", true, Qt::Key_Down, true, std::nullopt, u"T1 · E3"_s, false, 2},
        {"live channel up", true, Qt::Key_ChannelUp, true, std::nullopt, u"T1 · E1"_s, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        engine = nullptr;
        PlayerQueue queue = season(1);
        open(entry(u"E2"_s, sourceAt(u"http://vod.test/e2.mkv"_s, c.live)), queue);
        playAt(10min, 45min);
        page->tapPage();
        ASSERT_FALSE(page->controlsShown());
        QSignalSpy focusPlay(page.get(), &PlayerPageModel::focusPlayRequested);

        EXPECT_EQ(page->handleKey(c.key), c.handled);
        // The last seek, or none if the key did not seek.
        EXPECT_EQ(engine->seeks.isEmpty() ? std::nullopt : std::optional(engine->seeks.last()), c.seek);
        EXPECT_EQ(page->flashText(), c.flash);
        EXPECT_EQ(focusPlay.size(), c.focusPlay ? 1 : 0);
        // A key that asks for the play focus must also show the controls.
        if (c.focusPlay)
            EXPECT_TRUE(page->controlsShown());
        EXPECT_EQ(page->index(), c.index);
    }
}

TEST_F(PlayerPage, ArrowsMoveTheFocusWhileTheControlsShowAndZappingStopsAtTheEnds)
{
    // The controls stay shown after opening, so arrows are left to the focus.
    open(entry(u"E2"_s, sourceAt(u"http://vod.test/e2.mkv"_s)), season(1));
    playAt(10min, 45min);
    EXPECT_FALSE(page->handleKey(Qt::Key_Left)) << "passed on to the focus";
    EXPECT_TRUE(engine->seeks.isEmpty());
    // While playing, the toggle key pauses.
    EXPECT_TRUE(page->handleKey(Qt::Key_MediaTogglePlayPause));
    EXPECT_EQ(engine->pauses, 1);
    engine->setStatus(PlaybackStatus::paused);
    // While paused, the pause key calls play, since every play key toggles.
    EXPECT_TRUE(page->handleKey(Qt::Key_MediaPause)) << "every play key toggles";
    EXPECT_EQ(engine->plays, 1);

    // Zapping past the last channel does nothing, but takes the key.
    engine = nullptr;
    // Dos is the last of two channels.
    ScriptedQueue channels;
    channels.labels = {u"Uno"_s, u"Dos"_s};
    open(entry(u"Dos"_s, sourceAt(u"http://panel.test/2.ts"_s, true)), channels.queue(1));
    engine->setStatus(PlaybackStatus::playing);
    page->tapPage();
    // Down past the end is taken, but it asks the queue for nothing and flashes nothing.
    EXPECT_TRUE(page->handleKey(Qt::Key_ChannelDown));
    EXPECT_TRUE(channels.asked.isEmpty());
    EXPECT_EQ(page->flashText(), QString());
}

TEST_F(PlayerPage, FlashTextsGoAfterTheirTimeAndANewOneRestartsIt)
{
    // The flash clears after 60 ms; the other timers never fire.
    open(entry(u"E"_s, sourceAt(u"http://vod.test/e.mkv"_s)), std::nullopt, {kNever, 60ms, kNever});
    playAt(10min, 45min);
    page->tapPage();
    // Right, then Left 40 ms later. By the check, 80 ms have passed since the first flash but only
    // 40 ms since the second, which must still show.
    page->handleKey(Qt::Key_Right);
    test_support::spinFor(40ms);
    page->handleKey(Qt::Key_Left);
    test_support::spinFor(40ms);
    EXPECT_EQ(page->flashText(), u"\u221210 s"_s) << "the second flash restarted the time";
    EXPECT_TRUE(test_support::waitUntil([&] { return page->flashText().isEmpty(); }, 2s));
}

TEST_F(PlayerPage, TheDisplayStaysAwakeWhilePlayingAndPlaybackPausesInTheBackground)
{
    // While loading, the display is not held awake.
    open(entry(u"E"_s, sourceAt(u"http://vod.test/e.mkv"_s)));
    EXPECT_FALSE(awake.awake);
    engine->setStatus(PlaybackStatus::playing);
    EXPECT_TRUE(awake.awake);
    // Going to the background pauses playback.
    page->setInBackground(true);
    EXPECT_EQ(engine->pauses, 1);
    engine->setStatus(PlaybackStatus::paused);
    // Once paused, the display is released.
    EXPECT_FALSE(awake.awake);
    // Returning to the foreground does not resume playback.
    page->setInBackground(false);
    EXPECT_EQ(engine->plays, 0) << "it does not resume by itself";
    engine->setStatus(PlaybackStatus::playing);
    // Closing while playing releases the display and drops the engine.
    page->close();
    EXPECT_FALSE(awake.awake);
    EXPECT_EQ(page->engine(), nullptr);
}

TEST_F(PlayerPage, FailurePanelDetailsAndCastMessage)
{
    open(entry(u"E"_s, sourceAt(u"http://vod.test/e.mkv"_s)));
    // The only rescue answers nothing, so the failure shows the panel.
    rescue.prepared = {std::nullopt};
    engine->fail(u"stream: HTTP 403"_s);
    ASSERT_TRUE(page->failed());
    EXPECT_EQ(page->detailsLabel(), u"Ver detalles"_s);
    EXPECT_EQ(page->logText(), QString());
    // The details start hidden. Toggling shows the engine's log, ending with the failing line.
    page->toggleDetails();
    EXPECT_EQ(page->detailsLabel(), u"Ocultar detalles"_s);
    EXPECT_EQ(page->logText(), u"[ffmpeg] opening\nstream: HTTP 403"_s);

    QSignalSpy messages(page.get(), &PlayerPageModel::message);
    const PlaybackStatus before = page->status();
    // The cast message only informs: one message, with the status unchanged.
    page->showCastMessage();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0][0].toString(), u"Este aparato no puede transmitir a la TV (hace falta Google Cast)."_s);
    EXPECT_EQ(page->status(), before);
    EXPECT_FALSE(page->pipAvailable()) << "the desktop has no floating window";
}

// A sound device that cannot be opened leaves a playable picture: a notice, no failure.
TEST_F(PlayerPage, AMissingAudioOutputIsANoticeNotAFailure)
{
    open(entry(u"Película"_s, sourceAt(u"http://vod.test/film.mkv"_s)));
    QSignalSpy messages(page.get(), &PlayerPageModel::message);
    playAt(2s, 10min);
    // The audio output fails while playing. This gives one message and leaves playback and
    // recovery untouched.
    engine->setAudioOutputFailed(true);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0][0].toString(), u"Sin sonido: no se pudo abrir la salida de audio."_s);
    EXPECT_EQ(page->status(), PlaybackStatus::playing);
    EXPECT_FALSE(page->failed());
    EXPECT_TRUE(rescue.calls.isEmpty());

    // Said again only when the sound came back and went again.
    engine->setAudioOutputFailed(false);
    EXPECT_EQ(messages.size(), 1);
    engine->setAudioOutputFailed(true);
    EXPECT_EQ(messages.size(), 2);
}

// Over the failure panel only what acts is offered: no play button and no skips (nothing plays
// to act on), and the queue's buttons only where there is a position to go to. The keys of those
// buttons do nothing either.
TEST_F(PlayerPage, OverTheFailurePanelOnlyWhatActsIsOffered)
{
    rescue.prepared = {std::nullopt};
    // E2 is index 1 of four, so both neighbours in the queue exist.
    open(entry(u"T1 · E2"_s, sourceAt(u"http://vod.test/e2.mkv"_s)), season(1));
    EXPECT_TRUE(page->canPlay());
    EXPECT_TRUE(page->canSeek());
    engine->setDuration(45min);
    // The only rescue answers nothing and there is no fallback, so the panel shows.
    engine->fail(u"stream: HTTP 403"_s);
    ASSERT_TRUE(page->failed());
    EXPECT_FALSE(page->canPlay());
    EXPECT_FALSE(page->canSeek());
    EXPECT_TRUE(page->hasPrevious());
    EXPECT_TRUE(page->hasNext());

    // Play, seek and their keys all do nothing over the panel.
    page->togglePlay();
    page->seekBy(30);
    for (int key :
         {Qt::Key_MediaTogglePlayPause, Qt::Key_MediaPlay, Qt::Key_AudioForward, Qt::Key_AudioRewind})
        page->handleKey(key);
    EXPECT_EQ(engine->plays, 0);
    EXPECT_EQ(engine->pauses, 0);
    EXPECT_TRUE(engine->seeks.isEmpty());
    EXPECT_EQ(page->flashText(), QString());

    // The next episode still opens, and plays.
    page->go(1);
    ASSERT_EQ(page->index(), 2);
    EXPECT_FALSE(page->failed());
    EXPECT_TRUE(page->canPlay());
    EXPECT_TRUE(page->canSeek());

    // A live channel never offers the skips.
    engine = nullptr;
    // A live channel can play but never seek.
    open(entry(u"Canal"_s, sourceAt(u"http://panel.test/1.ts"_s, true)));
    EXPECT_TRUE(page->canPlay());
    EXPECT_FALSE(page->canSeek());
}

TEST_F(PlayerPage, ThePlayButtonAndTheClock)
{
    // Before playing, the button shows the play label and there is no timeline.
    open(entry(u"E"_s, sourceAt(u"http://vod.test/e.mkv"_s)));
    EXPECT_EQ(page->playToolTip(), u"Reproducir"_s);
    EXPECT_FALSE(page->timeline());
    // 61 s of 3725 s reads as 01:01 of 1:02:05.
    playAt(61s, 3725s);
    EXPECT_EQ(page->playToolTip(), u"Pausa"_s);
    EXPECT_TRUE(page->timeline());
    EXPECT_EQ(page->clockText(), u"01:01 / 1:02:05"_s);
    // Buffering still counts as playing for the button, so toggling pauses.
    engine->setStatus(PlaybackStatus::buffering);
    EXPECT_EQ(page->playToolTip(), u"Pausa"_s);
    page->togglePlay();
    EXPECT_EQ(engine->pauses, 1);
}

} // namespace
