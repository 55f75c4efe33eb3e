// The download buttons of the title pages: what each state shows in both forms, and what a tap
// does in each, over the harness's download manager and a loopback server.
#include "download_fixture.h"

#include "ui/downloads/download_button_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace ui_fixture;

namespace {

test_support::TestReply video(qint64 size = 600'000)
{
    test_support::TestReply r;
    r.generatedSize = size;
    r.headers = {{"Content-Type", "video/mp4"}};
    return r;
}

// Bare record for the static text functions: only the state and byte counts are set. A total of 0
// means the size is unknown, so the downloading label drops its percentage while the help text
// shows 0 %.
DownloadRecord inState(DownloadState state, qint64 total = 0, qint64 received = 0)
{
    DownloadRecord r;
    r.state = state;
    r.totalBytes = total;
    r.receivedBytes = received;
    return r;
}

// Each test gets a fresh DownloadScreens, a count of how often a button's resolver ran, and the
// messages a button reported through its callback.
struct Buttons : ::testing::Test
{
    // A button of a film of the selected playlist; its resolver yields `request` and counts its calls.
    std::unique_ptr<DownloadButtonModel> button(const QString &itemId, std::optional<PlaybackRequest> request,
                                                std::optional<QString> playlistId = std::nullopt)
    {
        DownloadButtonModel::Params p;
        // Uses the given playlistId if there is one, else the selected playlist's id.
        p.playlistId = playlistId ? playlistId : std::optional(fx.screens.playlistId());
        p.itemId = itemId;
        // The resolver is a coroutine. Counting its runs lets tests tell a tap that resolves a
        // request from a tap that only controls a record the manager already holds.
        p.request = [this, request]() -> QCoro::Task<std::optional<PlaybackRequest>> {
            ++resolved;
            co_return request;
        };
        // 5400 s is copied into the queued record, as the tap-download test checks.
        p.durationSeconds = 5400;
        return std::make_unique<DownloadButtonModel>(&fx.manager(), std::move(p),
                                                     [this](const QString &text) { messages.append(text); });
    }

    DownloadScreens fx;
    int resolved = 0;
    QStringList messages;
};

} // namespace

// Static texts per state, checked without starting any manager, with Spanish as the interface
// language for the whole table.
TEST(DownloadButtonTexts, EveryStateInBothForms)
{
    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    DownloadRecord failed = inState(DownloadState::failed);
    DownloadRecord failedWithText = failed;
    failedWithText.errorText = u"El servidor respondió 404"_s;
    struct Case
    {
        std::optional<DownloadRecord> record;
        QString icon, help, label;
    } cases[] = {
        {std::nullopt, u"download"_s, u"Descargar para ver sin conexión"_s, u"Descargar"_s},
        {inState(DownloadState::queued), u"waiting"_s, u"En cola"_s, u"En cola"_s},
        {inState(DownloadState::preparing), u"waiting"_s, u"En cola"_s, u"Preparando…"_s},
        {inState(DownloadState::downloading, 1000, 420), u"pause"_s, u"Descargando… 42 % · Pausar"_s,
         u"Descargando 42 %"_s},
        {inState(DownloadState::downloading), u"pause"_s, u"Descargando… 0 % · Pausar"_s, u"Descargando…"_s},
        {inState(DownloadState::paused, 1000, 425), u"resume"_s, u"Reanudar"_s, u"En pausa · 43 %"_s},
        {inState(DownloadState::done, 1000, 1000), u"done"_s, u"Borrar descarga"_s, u"Descargado"_s},
        {failed, u"failed"_s, u"Falló la descarga"_s, u"Reintentar"_s},
        {failedWithText, u"failed"_s, u"El servidor respondió 404"_s, u"Reintentar"_s},
    };
    // Rounding traced: 420 of 1000 bytes gives 42 % and 425 of 1000 gives 43 %. With no total, the
    // label shows no figure but the help text still says 0 %.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        EXPECT_EQ(DownloadButtonModel::iconOf(c.record), c.icon);
        EXPECT_EQ(DownloadButtonModel::helpTextOf(c.record), c.help);
        EXPECT_EQ(DownloadButtonModel::labelOf(c.record), c.label);
    }
    // With English current from here, built texts change language but a stored error text that is
    // not a known message stays as stored.
    test_support::InterfaceLanguage english{AppLanguage::english};
    // 5 of 10 bytes gives 50 %.
    EXPECT_EQ(DownloadButtonModel::helpTextOf(inState(DownloadState::downloading, 10, 5)), u"Downloading… 50 % · Pause"_s);
    EXPECT_EQ(DownloadButtonModel::helpTextOf(failedWithText), u"El servidor respondió 404"_s)
        << "the stored reason is shown as it is";
}

// Params with no playlistId and an empty message callback: the tap still runs the resolver once,
// yet the manager stays empty.
TEST_F(Buttons, WithoutAPlaylistATapQueuesNothing)
{
    fx.start();
    DownloadButtonModel::Params p;
    p.itemId = u"film"_s;
    p.request = [this]() -> QCoro::Task<std::optional<PlaybackRequest>> {
        ++resolved;
        co_return std::nullopt;
    };
    DownloadButtonModel b(&fx.manager(), std::move(p), {});
    EXPECT_EQ(b.label(), u"Descargar"_s);
    // runTask drives the tap's coroutine to its end before the checks run.
    test_support::runTask(b.tapped());
    EXPECT_EQ(resolved, 1);
    EXPECT_TRUE(fx.manager().all().isEmpty());
}

// The head promises 900 000 bytes but only 1000 follow and the server stalls, so the download
// stays in the downloading state long enough to be paused.
TEST_F(Buttons, ATapDownloadsThenPausesAndResumes)
{
    test_support::TestReply slow;
    slow.raw = "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: 900000\r\n\r\n" + QByteArray(1000, 'x');
    slow.stallAfterHead = true;
    fx.server.route("/film.mp4", slow);
    fx.start();
    auto b = button(u"film"_s, fx.request(u"film"_s));
    // First tap: no record exists yet, so the resolver runs and the request is queued with the
    // button's duration.
    test_support::runTask(b->tapped());
    ASSERT_TRUE(fx.record(u"film"_s));
    EXPECT_EQ(fx.record(u"film"_s)->durationSeconds, 5400);
    ASSERT_TRUE(test_support::waitUntil([&] { return fx.record(u"film"_s)->state == DownloadState::downloading; }));
    EXPECT_EQ(b->icon(), u"pause"_s);
    // A tap on a downloading record pauses it, and the icon follows the manager's state.
    test_support::runTask(b->tapped());
    ASSERT_TRUE(test_support::waitUntil([&] { return fx.record(u"film"_s)->state == DownloadState::paused; }));
    EXPECT_EQ(b->icon(), u"resume"_s);
    EXPECT_EQ(resolved, 1) << "a known record is controlled, not asked for again";
    // Third tap resumes; the test only waits for the state to leave paused, whatever it moves to.
    test_support::runTask(b->tapped());
    EXPECT_TRUE(test_support::waitUntil([&] { return fx.record(u"film"_s)->state != DownloadState::paused; }));
}

TEST_F(Buttons, AFinishedDownloadIsDeletedOnlyAfterTheConfirmation)
{
    // A done record with a 700 000-byte file is stored before start(), so the button opens in its
    // done state.
    fx.start({fx.stored(u"film"_s, DownloadState::done, 700'000)});
    auto b = button(u"film"_s, fx.request(u"film"_s));
    ASSERT_EQ(b->icon(), u"done"_s);
    QSignalSpy asked(b.get(), &DownloadButtonModel::confirmationRequested);
    // The tap only emits confirmationRequested: the record stays and the resolver never runs.
    test_support::runTask(b->tapped());
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(fx.record(u"film"_s)) << "Cancelar keeps the file: nothing happens until the answer";
    EXPECT_EQ(resolved, 0);
    // deleteConfirmed removes the record, and the label falls back to the no-record text.
    test_support::runTask(b->deleteConfirmed());
    EXPECT_FALSE(fx.record(u"film"_s));
    EXPECT_EQ(b->label(), u"Descargar"_s);
}

TEST_F(Buttons, AFailedDownloadStartsAgainAsANewRecord)
{
    // The route serves the restarted download. start() makes files only for done records, so the
    // failed one has none.
    fx.server.route("/film.mp4", video());
    DownloadRecord failed = fx.stored(u"film"_s, DownloadState::failed);
    failed.errorText = u"La descarga se cortó antes de terminar."_s;
    fx.start({failed});
    // An hour later, a new record's addedAt is later than the stored one's, which the check below
    // relies on.
    fx.screens.harness.clock.advance(std::chrono::hours(1));
    auto b = button(u"film"_s, fx.request(u"film"_s));
    EXPECT_EQ(b->helpText(), u"La descarga se cortó antes de terminar."_s);
    // The title page's pill says only "Reintentar": the line under it says what failed.
    EXPECT_EQ(b->label(), u"Reintentar"_s);
    // failure() prefixes the stored reason; in English the known Spanish reason comes back
    // translated.
    EXPECT_EQ(b->failure(), u"No se pudo descargar: La descarga se cortó antes de terminar."_s);
    {
        test_support::InterfaceLanguage english{AppLanguage::english};
        EXPECT_EQ(b->failure(), u"Couldn't download: The download was cut off before it finished."_s);
    }
    // A tap on a failed record resolves the request again rather than resuming the old record.
    test_support::runTask(b->tapped());
    EXPECT_EQ(resolved, 1);
    const std::optional<DownloadRecord> again = fx.record(u"film"_s);
    ASSERT_TRUE(again);
    EXPECT_GT(again->addedAt, failed.addedAt) << "a new record";
    EXPECT_TRUE(test_support::waitUntil([&] { return fx.record(u"film"_s)->state == DownloadState::done; }));
    // Once the new record is done, failure() is empty.
    EXPECT_EQ(b->failure(), QString()) << "nothing failed any more";
}

TEST_F(Buttons, ARefusedAddressIsToldAndQueuesNothing)
{
    fx.start();
    PlaybackRequest local = fx.request(u"film"_s);
    // A file: address replaces the served URL. The tap is expected to queue nothing and report
    // exactly one non-empty message through the callback.
    local.url = *Uri::parse(u"file:///etc/passwd"_s);
    auto b = button(u"film"_s, local);
    test_support::runTask(b->tapped());
    EXPECT_FALSE(fx.record(u"film"_s));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_FALSE(messages.at(0).isEmpty());
}

TEST_F(Buttons, TheSeasonButtonQueuesWhatIsNotKnownYet)
{
    QList<DownloadRecord> known;
    QList<PlaybackRequest> season;
    // Ten episodes: 1 to 3 are stored as done, 4 as failed, and 5 to 10 are only routed on the
    // loopback server.
    for (int i = 1; i <= 10; ++i) {
        const QString item = u"episode-"_s + QString::number(i);
        PlaybackRequest r = fx.request(item);
        r.kind = MediaKind::series;
        r.seriesItemID = u"series-1"_s;
        r.seasonNumber = 1;
        r.episodeNumber = i;
        season.append(r);
        if (i <= 3)
            known.append(fx.stored(item, DownloadState::done, 600'000));
        else if (i == 4)
            known.append(fx.stored(item, DownloadState::failed));
        else
            fx.server.route((u"/"_s + item + u".mp4"_s).toUtf8(), video());
    }
    // Only the four known records are written before start; episodes 5 to 10 exist only in the
    // season list.
    fx.start(known);
    // The season button takes a coroutine that yields the whole season, the series name for new
    // records, and the message callback.
    DownloadSeasonButtonModel b(
        &fx.manager(), [season]() -> QCoro::Task<QList<PlaybackRequest>> { co_return season; }, u"Serie"_s,
        [this](const QString &text) { messages.append(text); });
    // One tap queues the six unknown episodes and leaves the four known ones as they were, so the
    // manager holds 10.
    test_support::runTask(b.tapped());
    EXPECT_EQ(fx.manager().all().size(), 10);
    EXPECT_EQ(fx.record(u"episode-4"_s)->state, DownloadState::failed) << "a failed episode is not retried";
    EXPECT_EQ(fx.record(u"episode-7"_s)->seriesName, u"Serie"_s);
    // The single summary message counts all 10 episodes of the season, not only the six queued.
    ASSERT_EQ(messages, QStringList{u"10 episodios · En cola"_s});
}
