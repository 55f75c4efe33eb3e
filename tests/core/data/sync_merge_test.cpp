#include "support/user_data_fixture.h"

using test_support::runTask;
using test_support::UserDataTest;

namespace {

const QString P = QStringLiteral("pl-1");
const QString Q = QStringLiteral("pl-2");

json::Object answer(const char *jsonText)
{
    return json::parse(QByteArray(jsonText))->as_object();
}

std::optional<Uri> anyAddress(const QString &id, const std::optional<QString> &ext)
{
    return Uri::parse(QStringLiteral("http://panel.example.com/movie/ana/pw/") + id + u'.' +
                      ext.value_or(u"ts"_qs));
}

PlaybackRequest request(const QString &playlist, const QString &item, const char *address)
{
    PlaybackRequest r;
    r.url = *Uri::parse(QString::fromLatin1(address));
    r.title = QStringLiteral("Título ") + item;
    r.kind = MediaKind::movie;
    r.playlistID = playlist;
    r.itemID = item;
    return r;
}

class SyncTest : public UserDataTest
{
protected:
    SyncTest()
    {
        clock.set(Instant::fromMillis(1714594500000));
        store->toggleFavorite(P, QStringLiteral("a"));
        store->toggleFavorite(Q, QStringLiteral("a"));
        store->toggleWatchLater(P, QStringLiteral("A"));
        store->toggleWatchLater(Q, QStringLiteral("X"));
        store->toggleWatchLater(P, QStringLiteral("B"));
        store->setWatched(true, P, QStringLiteral("s"));
        store->recordProgress(request(P, QStringLiteral("m"), "http://h.example.com/movie/u/p/m.mkv"), 61.5,
                              5400);
        flush();
        files->writes.clear();
        signalCount = 0;
    }
};

TEST_F(SyncTest, PhotoListsEveryMarkAndLine)
{
    clock.advance(std::chrono::milliseconds(1));
    store->recordProgress(request(P, QStringLiteral("n"), "http://h.example.com/live/u/p/n"), 10.5, 100.49);
    const auto describer = [](const QString &id) -> std::optional<json::Object> {
        if (id != u"a")
            return std::nullopt;
        return json::Object{{"title", "Alfa"}, {"kind", "movie"}, {"ext", "mp4"}};
    };
    const QByteArray photo = json::encode(store->syncPhoto(P, describer));
    EXPECT_EQ(
        photo.toStdString(),
        R"({"fav:a":{"t":0,"title":"Alfa","kind":"movie","ext":"mp4"},"later:B":{"t":0},"later:A":{"t":0},)"
        R"("seen:s":{"t":0},)"
        R"("prog:n":{"t":1714594500001,"d":0,"title":"Título n","kind":"movie","pos":11.0,"dur":100.0},)"
        R"("prog:m":{"t":1714594500000,"d":0,"title":"Título m","kind":"movie","pos":62.0,"dur":5400.0,"ext":"mkv"}})");
}

TEST_F(SyncTest, ExtensionComesFromTheLastPathSegment)
{
    const struct
    {
        const char *address;
        const char *ext;
    } cases[] = {
        {"http://h.example.com/movie/u/p/9.mkv", "mkv"},     {"http://h.example.com/live/u/p/9", nullptr},
        {"http://h.example.com/v1.2/stream", nullptr},       {"http://h.example.com/stream.", nullptr},
        {"http://h.example.com/a.b/c.mp4?token=x.y", "mp4"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        store->clearRecents(Q);
        store->recordProgress(request(Q, QStringLiteral("x"), c.address), 10, 100);
        const auto photo = store->syncPhoto(Q, {});
        const auto &entry = photo.at("prog:x").as_object();
        if (c.ext)
            EXPECT_EQ(entry.at("ext").as_string(), c.ext);
        else
            EXPECT_FALSE(entry.contains("ext"));
    }
}

TEST_F(SyncTest, AnEmptyAnswerEmptiesThisPlaylistsMarksOnly)
{
    store->applySync(P, json::Object(), anyAddress);
    EXPECT_TRUE(store->favoriteIds(P).isEmpty());
    EXPECT_TRUE(store->watchLaterIds(P).isEmpty());
    EXPECT_TRUE(store->watchedIds(P).isEmpty());
    EXPECT_EQ(store->favoriteIds(Q), (QList<QString>{QStringLiteral("a")}));
    EXPECT_EQ(store->watchLaterIds(Q), (QList<QString>{QStringLiteral("X")}));
    EXPECT_EQ(store->recents().size(), 1) << "the history is merged line by line, not replaced";
    EXPECT_EQ(signalCount, 1);
}

TEST_F(SyncTest, TombstonesDoNotCount)
{
    store->applySync(P,
                     answer(R"({"fav:a":{"t":5,"d":1},"fav:b":{"t":5,"d":0},"fav:c":{"t":5},"fav:e":7,)"
                            R"("seen:s":{"d":2},"seen:z":{"d":0}})"),
                     anyAddress);
    EXPECT_EQ(store->favoriteIds(P), (QList<QString>{QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(store->watchedIds(P), (QList<QString>{QStringLiteral("z")}));
}

TEST_F(SyncTest, WatchLaterPutsNewEntriesFirst)
{
    // Local: [B, X (other playlist), A], newest first; A is no longer on the service.
    EXPECT_EQ(store->watchLaterIds(P), (QList<QString>{QStringLiteral("B"), QStringLiteral("A")}));
    store->applySync(
        P, answer(R"({"later:B":{"t":1},"later:C":{"t":9},"later:D":{"t":20},"later:E":{"t":9,"d":1}})"),
        anyAddress);
    EXPECT_EQ(store->watchLaterIds(P),
              (QList<QString>{QStringLiteral("D"), QStringLiteral("C"), QStringLiteral("B")}));
    flush();
    EXPECT_EQ(file(QStringLiteral("watch-later.json")), R"(["pl-1|D","pl-1|C","pl-1|B","pl-2|X"])");
}

TEST_F(SyncTest, HistoryLinesMergeByTime)
{
    const qint64 local = 1714594500000;
    const auto line = [&] { return store->recentEntry(P, QStringLiteral("m")); };
    const QByteArray older = QByteArray::number(local - 1);
    const QByteArray same = QByteArray::number(local);

    store->applySync(P, answer(("{\"prog:m\":{\"t\":" + older + ",\"d\":1}}").constData()), anyAddress);
    EXPECT_TRUE(line().has_value()) << "an older tombstone leaves the line";
    store->applySync(P, answer(("{\"prog:m\":{\"t\":" + same + ",\"pos\":999,\"dur\":5400}}").constData()),
                     anyAddress);
    EXPECT_EQ(line()->position, 61.5) << "the same time keeps the local line";
    store->applySync(P, answer(("{\"prog:m\":{\"t\":" + same + ",\"d\":1}}").constData()), anyAddress);
    EXPECT_FALSE(line().has_value()) << "a tombstone as new as the line removes it";

    store->applySync(
        P,
        answer(
            R"({"prog:n":{"t":1714594600000,"title":"Nueva","kind":"movie","logo":"http://l.example.com/1.png",)"
            R"("pos":"12,5","dur":3600,"ext":" mkv ","sid":" series-1 ","s":2,"e":"3"},)"
            R"("prog:o":{"t":"zzz","title":"Sin hora"},"prog:skip":{"t":5,"ext":"none"}})"),
        [](const QString &id, const std::optional<QString> &ext) -> std::optional<Uri> {
            if (ext == u"none")
                return std::nullopt;
            return anyAddress(id, ext);
        });
    const auto n = store->recentEntry(P, QStringLiteral("n"));
    ASSERT_TRUE(n.has_value());
    EXPECT_EQ(n->title, QStringLiteral("Nueva"));
    EXPECT_EQ(n->position, 12.5);
    EXPECT_EQ(n->duration, 3600);
    EXPECT_EQ(n->url.toString(), QStringLiteral("http://panel.example.com/movie/ana/***/n.mkv"));
    EXPECT_EQ(n->seriesItemID, QStringLiteral("series-1"));
    EXPECT_EQ(n->seasonNumber, 2);
    EXPECT_EQ(n->episodeNumber, 3);
    EXPECT_EQ(n->watchedAt, Instant::fromMillis(1714594600000));
    ASSERT_TRUE(n->logo.has_value());
    const auto o = store->recentEntry(P, QStringLiteral("o"));
    ASSERT_TRUE(o.has_value()) << "an unreadable time counts as 0";
    EXPECT_EQ(o->watchedAt, Instant());
    EXPECT_FALSE(store->recentEntry(P, QStringLiteral("skip")).has_value());
    EXPECT_EQ(store->recents().first().itemID, QStringLiteral("n")) << "sorted newest first";
}

TEST_F(SyncTest, ATimeNoInstantCanHoldSkipsOnlyThatEntry)
{
    store->applySync(
        P,
        answer(R"({"fav:z":{},"prog:bad":{"t":8640000000000001,"title":"x"},)"
               R"("prog:neg":{"t":-9000000000000000},"prog:ok":{"t":1714594900000,"title":"Bien"}})"),
        anyAddress);
    EXPECT_EQ(store->favoriteIds(P), (QList<QString>{QStringLiteral("z")}));
    EXPECT_FALSE(store->recentEntry(P, QStringLiteral("bad")).has_value());
    EXPECT_FALSE(store->recentEntry(P, QStringLiteral("neg")).has_value());
    EXPECT_TRUE(store->recentEntry(P, QStringLiteral("ok")).has_value())
        << "merging goes on after a bad entry";
    EXPECT_EQ(signalCount, 1);
}

// A time far ahead (or behind) that an instant still holds is kept through a restart: its year
// is written in the expanded form, and read back.
TEST_F(SyncTest, HistoryTimesBeyondYear9999SurviveARestart)
{
    store->applySync(P,
                     answer(R"({"prog:far":{"t":1714594694500000,"title":"Lejos","kind":"movie","pos":62.0,"dur":5400.0},)"
                            R"("prog:past":{"t":-8640000000000000,"title":"Antes","kind":"movie"}})"),
                     anyAddress);
    ASSERT_TRUE(store->recentEntry(P, QStringLiteral("far")).has_value());
    const auto reread = reopen();
    for (const char16_t *id : {u"far", u"past"}) {
        SCOPED_TRACE(QString::fromUtf16(id).toStdString());
        const auto before = store->recentEntry(P, QString::fromUtf16(id));
        const auto after = reread->recentEntry(P, QString::fromUtf16(id));
        ASSERT_TRUE(before && after);
        EXPECT_EQ(after->watchedAt, before->watchedAt);
    }
}

TEST_F(SyncTest, AMatchingAnswerWritesNothing)
{
    const json::Object photo = store->syncPhoto(P, {});
    store->applySync(P, photo, anyAddress);
    flush();
    EXPECT_TRUE(files->writes.isEmpty()) << files->writes.join(u',').toStdString();
    EXPECT_EQ(signalCount, 1);
    EXPECT_EQ(store->favoriteIds(P), (QList<QString>{QStringLiteral("a")}));
    EXPECT_EQ(store->watchLaterIds(P), (QList<QString>{QStringLiteral("B"), QStringLiteral("A")}));
}

} // namespace
