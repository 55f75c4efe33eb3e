/*
 * Tests the synchronisation of one playlist's marks and history with an outside copy. syncPhoto
 * turns a playlist's favourites, watch later, watched marks and history into one JSON object. Its
 * keys are "fav:", "later:", "seen:" or "prog:" plus the item id, and each entry carries a time
 * "t" and, for a removal, a tombstone "d". applySync merges such an answer back into the store,
 * and mergeSync does the history part on a plain SyncState. The SyncTest fixture seeds marks on
 * two playlists and one history line, then clears the write log and signal count, so each test
 * sees only its own effects. The large-answer test checks mergeSync against byTheRule, a direct
 * restatement of the history rule, and told puts both results in the same "playlist|item@millis"
 * form.
 */
#include "support/user_data_fixture.h"

using test_support::runTask;
using test_support::UserDataTest;

namespace {

// Two playlist ids, both given marks by the fixture, so each test can check that syncing P leaves
// Q's marks as they were.
const QString P = QStringLiteral("pl-1");
const QString Q = QStringLiteral("pl-2");

// Parses JSON text and returns its object; the parse result is dereferenced without a check, so
// only well-formed object text may be passed.
json::Object answer(const char *jsonText)
{
    return json::parse(QByteArray(jsonText))->as_object();
}

// An address callback of the kind applySync takes: it builds a stream address from the item id and
// extension, using "ts" when the answer gives no extension.
std::optional<Uri> anyAddress(const QString &id, const std::optional<QString> &ext)
{
    return Uri::parse(QStringLiteral("http://panel.example.com/movie/ana/pw/") + id + u'.' +
                      ext.value_or(u"ts"_qs));
}

// Builds a movie request whose title is "Título " plus the item id; the photo echoes that title
// and takes its "ext" from the last path segment of the address.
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
    // Seeds marks in both playlists and one history line for P at a fixed clock time, then runs
    // the queued writes and clears the write log and signal count, so each test sees only what it
    // causes itself.
    SyncTest()
    {
        clock.set(Instant::fromMillis(1714594500000));
        store->toggleFavorite(P, QStringLiteral("a"));
        store->toggleFavorite(Q, QStringLiteral("a"));
        // Watch later is kept newest first in one list shared by all playlists, so P's entries
        // read B, A with Q's X between them.
        store->toggleWatchLater(P, QStringLiteral("A"));
        store->toggleWatchLater(Q, QStringLiteral("X"));
        store->toggleWatchLater(P, QStringLiteral("B"));
        store->setWatched(true, P, QStringLiteral("s"));
        // 61.5 seconds into 5400: the duration is long enough for recordProgress to keep a line,
        // where one of 60 seconds is not.
        store->recordProgress(request(P, QStringLiteral("m"), "http://h.example.com/movie/u/p/m.mkv"), 61.5,
                              5400);
        flush();
        files->writes.clear();
        signalCount = 0;
    }
};

TEST_F(SyncTest, PhotoListsEveryMarkAndLine)
{
    // One millisecond later, so n's "t" is 1714594500001 and it sorts ahead of m's 1714594500000
    // in the photo.
    clock.advance(std::chrono::milliseconds(1));
    store->recordProgress(request(P, QStringLiteral("n"), "http://h.example.com/live/u/p/n"), 10.5, 100.49);
    // A describer's fields are merged into a mark's entry after its "t"; only "a" is described, so
    // the later and seen entries carry "t" alone.
    const auto describer = [](const QString &id) -> std::optional<json::Object> {
        if (id != u"a")
            return std::nullopt;
        return json::Object{{"title", "Alfa"}, {"kind", "movie"}, {"ext", "mp4"}};
    };
    // Expected order is favourites, watch later newest first, watched, then history newest first,
    // with every mark at "t":0. Positions and durations come out rounded to whole numbers: 10.5
    // becomes 11.0, 100.49 becomes 100.0 and 61.5 becomes 62.0. n's address has no extension, so n
    // has no "ext", and none of Q's marks appear.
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
    // Only a dot inside the last path segment, with text after it, gives an extension. A dot in an
    // earlier segment (v1.2), a trailing dot or no dot gives none, and the query after c.mp4 is
    // not read.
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
        // Clears Q's history so each case records x afresh instead of replacing the line of the
        // case before.
        store->clearRecents(Q);
        store->recordProgress(request(Q, QStringLiteral("x"), c.address), 10, 100);
        const auto photo = store->syncPhoto(Q, {});
        // at() assumes the line exists; it does, since a duration of 100 seconds is long enough to
        // be recorded.
        const auto &entry = photo.at("prog:x").as_object();
        if (c.ext)
            EXPECT_EQ(entry.at("ext").as_string(), c.ext);
        else
            EXPECT_FALSE(entry.contains("ext"));
    }
}

TEST_F(SyncTest, AnEmptyAnswerEmptiesThisPlaylistsMarksOnly)
{
    // An empty answer replaces P's favourite, watch-later and watched sets with nothing. History
    // is merged entry by entry instead, so m survives. The single applySync raises one change
    // signal.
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
    // For marks, a nonzero "d" (1 or 2) is a tombstone and drops the mark, while "d":0 or no "d"
    // keeps it. The non-object "fav:e" is ignored, and the watched mark s goes because its entry
    // is a tombstone.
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
    // D (t 20) and C (t 9) are new and come ahead of the kept B, in falling t. A is absent from
    // the answer and E is a tombstone, so neither stays.
    store->applySync(
        P, answer(R"({"later:B":{"t":1},"later:C":{"t":9},"later:D":{"t":20},"later:E":{"t":9,"d":1}})"),
        anyAddress);
    EXPECT_EQ(store->watchLaterIds(P),
              (QList<QString>{QStringLiteral("D"), QStringLiteral("C"), QStringLiteral("B")}));
    // The file holds every playlist's list as "playlist|item" strings, and Q's X stays after P's
    // entries.
    flush();
    EXPECT_EQ(file(QStringLiteral("watch-later.json")), R"(["pl-1|D","pl-1|C","pl-1|B","pl-2|X"])");
}

TEST_F(SyncTest, HistoryLinesMergeByTime)
{
    // The time of the fixture's line m in milliseconds; each answer below is set against it.
    const qint64 local = 1714594500000;
    // Reads m afresh after each step, since applySync may remove it.
    const auto line = [&] { return store->recentEntry(P, QStringLiteral("m")); };
    const QByteArray older = QByteArray::number(local - 1);
    const QByteArray same = QByteArray::number(local);

    // A tombstone one millisecond older than the line is ignored.
    store->applySync(P, answer(("{\"prog:m\":{\"t\":" + older + ",\"d\":1}}").constData()), anyAddress);
    EXPECT_TRUE(line().has_value()) << "an older tombstone leaves the line";
    // A live entry at the very same time loses to the local line, so the position stays 61.5
    // instead of 999.
    store->applySync(P, answer(("{\"prog:m\":{\"t\":" + same + ",\"pos\":999,\"dur\":5400}}").constData()),
                     anyAddress);
    EXPECT_EQ(line()->position, 61.5) << "the same time keeps the local line";
    // Unlike a live entry, a tombstone at the same time wins and removes m.
    store->applySync(P, answer(("{\"prog:m\":{\"t\":" + same + ",\"d\":1}}").constData()), anyAddress);
    EXPECT_FALSE(line().has_value()) << "a tombstone as new as the line removes it";

    // Fields are read leniently: "12,5" as 12.5, "3" as 3, and " mkv " and " series-1 " trimmed.
    // An unreadable "t" counts as 0, and an entry whose callback yields no address is skipped.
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
    // The callback's password segment "pw" is stored as "***", and the trimmed "mkv" is the
    // extension the callback received.
    EXPECT_EQ(n->url.toString(), QStringLiteral("http://panel.example.com/movie/ana/***/n.mkv"));
    EXPECT_EQ(n->seriesItemID, QStringLiteral("series-1"));
    EXPECT_EQ(n->seasonNumber, 2);
    EXPECT_EQ(n->episodeNumber, 3);
    // watchedAt is "t" read as milliseconds.
    EXPECT_EQ(n->watchedAt, Instant::fromMillis(1714594600000));
    ASSERT_TRUE(n->logo.has_value());
    const auto o = store->recentEntry(P, QStringLiteral("o"));
    ASSERT_TRUE(o.has_value()) << "an unreadable time counts as 0";
    EXPECT_EQ(o->watchedAt, Instant());
    EXPECT_FALSE(store->recentEntry(P, QStringLiteral("skip")).has_value());
    // n has the largest time left, so it heads the history; o, at time 0, comes last.
    EXPECT_EQ(store->recents().first().itemID, QStringLiteral("n")) << "sorted newest first";
}

TEST_F(SyncTest, ATimeNoInstantCanHoldSkipsOnlyThatEntry)
{
    // fav:z has no "t" yet still counts as a mark. bad and neg carry times outside what an Instant
    // holds, so only those two entries are dropped.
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
    // One signal for the whole answer, skipped entries included.
    EXPECT_EQ(signalCount, 1);
}

// A time far ahead (or behind) that an instant still holds is kept through a restart: its year
// is written in the expanded form, and read back.
TEST_F(SyncTest, HistoryTimesBeyondYear9999SurviveARestart)
{
    // Both times are ones an Instant still holds, one far ahead and one far behind.
    store->applySync(
        P,
        answer(R"({"prog:far":{"t":1714594694500000,"title":"Lejos","kind":"movie","pos":62.0,"dur":5400.0},)"
               R"("prog:past":{"t":-8640000000000000,"title":"Antes","kind":"movie"}})"),
        anyAddress);
    ASSERT_TRUE(store->recentEntry(P, QStringLiteral("far")).has_value());
    // reopen reads the written files into a second store; equal watchedAt on both sides shows each
    // time was written and read back unchanged.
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
    // The store's own photo is fed back as the answer.
    const json::Object photo = store->syncPhoto(P, {});
    store->applySync(P, photo, anyAddress);
    flush();
    // When nothing differs, no file is written; if one is, the joined write log names it in the
    // failure message.
    EXPECT_TRUE(files->writes.isEmpty()) << files->writes.join(u',').toStdString();
    // The apply still signals once, even with nothing changed.
    EXPECT_EQ(signalCount, 1);
    EXPECT_EQ(store->favoriteIds(P), (QList<QString>{QStringLiteral("a")}));
    EXPECT_EQ(store->watchLaterIds(P), (QList<QString>{QStringLiteral("B"), QStringLiteral("A")}));
}

// ---- large answers ----------------------------------------------------------------------

constexpr qint64 kBase = 1714594500000;

// A stored history line whose password segment is already "***", with a duration of 100 and time t
// in milliseconds.
RecentEntry line(const QString &playlist, const QString &item, qint64 t)
{
    RecentEntry e;
    e.playlistID = playlist;
    e.itemID = item;
    e.title = item;
    e.kind = MediaKind::movie;
    e.url = *Uri::parse(QStringLiteral("http://h.example.com/movie/u/***/") + item + QStringLiteral(".mkv"));
    e.duration = 100;
    e.watchedAt = Instant::fromMillis(t);
    return e;
}

// An answer history entry. tombstone adds "d":1, and an ext of "none" makes addressUnlessNone
// refuse it.
json::Object lineEntry(qint64 t, bool tombstone = false, const char *ext = "mkv")
{
    json::Object o{{"t", t}, {"title", "x"}, {"kind", "movie"}, {"pos", 10}, {"dur", 100}, {"ext", ext}};
    if (tombstone)
        o["d"] = 1;
    return o;
}

// The history of a merge as the rule states it, every entry of the answer taken in turn: a
// tombstone as new as the local line removes it, a live entry newer than the local line (or
// without one) replaces or joins it when it has an address; then newest first, and the limit.
// Lines are told by playlist, item and time.
QStringList byTheRule(const UserData::SyncState &state, const json::Object &entries,
                      const UserData::UrlFor &urlFor)
{
    // One history line as the rule sees it. gone marks a tombstoned local line, which is removed
    // only after every entry has been taken.
    struct Line
    {
        QString playlist, item;
        qint64 t;
        bool gone = false;
    };
    QList<Line> history;
    // Maps each of this playlist's item ids to the index of its first local line. Other playlists'
    // lines join history and count toward the limit but are never matched.
    QHash<QString, qsizetype> local;
    for (const RecentEntry &e : state.recents) {
        if (e.playlistID == state.playlistId && !local.contains(e.itemID))
            local.insert(e.itemID, history.size());
        // Times are compared in milliseconds, the unit of the answer's "t".
        history.append({e.playlistID, e.itemID, e.watchedAt.micros / 1000});
    }
    for (const auto &m : entries) {
        const QString key = QString::fromUtf8(m.key().data(), qsizetype(m.key().size()));
        // Only history entries matter here; marks play no part in the history.
        if (!key.startsWith(u"prog:") || !m.value().is_object())
            continue;
        const json::Object &o = m.value().as_object();
        const QString id = key.sliced(5);
        // Assumes every entry has an integer "t", which lineEntry always gives.
        const qint64 t = o.at("t").as_int64();
        const qsizetype at = local.value(id, -1);
        // A line already tombstoned counts as absent, and h falls to 0.
        const bool has = at >= 0 && !history[at].gone;
        const qint64 h = has ? history[at].t : 0;
        if (o.contains("d")) {
            // A tombstone removes a line only when it is at least as new as the line; with no line
            // it does nothing.
            if (has && t >= h)
                history[at].gone = true;
            continue;
        }
        // A local line of the same or a newer time wins over a live entry.
        if (has && h >= t)
            continue;
        // as_string assumes "ext" is present, which holds for every lineEntry.
        const QString ext = QString::fromUtf8(o.at("ext").as_string().c_str());
        if (!urlFor(id, ext))
            continue;
        // A replaced line keeps its index, and the stable sort below moves it by its new time. New
        // lines are not entered in local, since each key appears only once in an object.
        if (has)
            history[at].t = t;
        else
            history.append({state.playlistId, id, t});
    }
    history.removeIf([](const Line &l) { return l.gone; });
    // Stable, so equal times keep their order: local lines first as stored, then new lines in the
    // answer's order. For the small case, local m at kBase with answer m at kBase+1, n at kBase-1
    // and o without an address gives "pl-1|m@kBase+1" then "pl-1|n@kBase-1".
    std::stable_sort(history.begin(), history.end(), [](const Line &a, const Line &b) { return a.t > b.t; });
    QStringList out;
    // At most kHistoryLimit lines, counted over all playlists together.
    for (const Line &l : history.first(std::min<qsizetype>(history.size(), UserData::kHistoryLimit)))
        out.append(l.playlist + u'|' + l.item + u'@' + QString::number(l.t));
    return out;
}

// Formats real merge output the same way as byTheRule, so the two lists compare directly.
QStringList told(const QList<RecentEntry> &history)
{
    QStringList out;
    for (const RecentEntry &e : history)
        out.append(e.playlistID + u'|' + e.itemID + u'@' + QString::number(e.watchedAt.micros / 1000));
    return out;
}

// Refuses only the extension "none", so a case can mark the entries that get no address.
std::optional<Uri> addressUnlessNone(const QString &id, const std::optional<QString> &ext)
{
    if (ext == u"none")
        return std::nullopt;
    return anyAddress(id, ext);
}

// However large the answer, the merge gives what the rule gives: the same lines, in the same
// order, at most the history's limit, whatever the order of the answer, ties at the limit, lines
// without an address or other playlists' lines.
TEST(SyncMerge, LargeAnswersMergeAsTheRuleSays)
{
    struct Case
    {
        const char *name;
        QList<RecentEntry> local;
        json::Object answer;
    };
    std::vector<Case> cases;
    // A scattered order of times: the answer's order is not the history's.
    const auto scattered = [](int i, int n) { return kBase + qint64((i * 7919LL) % n) * 1000; };
    {
        // The local m at kBase+5 is older than every answer time except kBase's, so it falls
        // outside the newest 200.
        Case c{"120,000 new lines", {line(P, u"m"_qs, kBase + 5)}, {}};
        for (int i = 0; i < 120'000; ++i)
            c.answer.emplace("prog:movie-" + std::to_string(i), lineEntry(scattered(i, 120'000)));
        cases.push_back(std::move(c));
    }
    {
        // 200 local lines spread through the answer's times: some are newer than the service's,
        // some older, some tombstoned before or after them.
        Case c{"local lines newer, older and removed", {}, {}};
        // A local line on every 600th id. For odd i it is 500 ms newer than the answer's time for
        // that id, for even i 500 ms older.
        for (int i = 0; i < 200; ++i)
            c.local.append(line(P, QStringLiteral("movie-%1").arg(i * 600),
                                scattered(i * 600, 120'000) + (i % 2 ? 500 : -500)));
        // Sorted newest first, the order the store keeps its history in.
        std::stable_sort(c.local.begin(), c.local.end(), [](const RecentEntry &a, const RecentEntry &b) {
            return a.watchedAt > b.watchedAt;
        });
        for (int i = 0; i < 120'000; ++i) {
            // Tombstones fall on ids that are multiples of 600 but not of 1800, and each of those
            // ids has a local line.
            const bool tombstone = i % 600 == 0 && i % 1800 != 0;
            c.answer.emplace(
                "prog:movie-" + std::to_string(i),
                lineEntry(scattered(i, 120'000) + (tombstone && i % 3600 ? 1000 : 0), tombstone));
        }
        cases.push_back(std::move(c));
    }
    {
        // 5,000 lines as old as each other, and local lines of that time too; the last of the
        // answer's replaces an older local line, whose place it takes among the ties.
        Case c{"ties at the limit",
               {line(P, u"a"_qs, kBase), line(P, u"b"_qs, kBase), line(Q, u"c"_qs, kBase),
                line(P, u"movie-4999"_qs, kBase - 5000)},
               {}};
        // The 150 entries newer than kBase take 150 places, and the other 50 go to the kBase ties
        // in sorted order. First come local a, b, c (on Q) and movie-4999, which moves up from
        // kBase-5000 but keeps its local place. The last 46 places go to answer entries in the
        // order the answer is walked.
        for (int i = 0; i < 5'000; ++i)
            c.answer.emplace("prog:movie-" + std::to_string(i),
                             lineEntry(i < 150 ? kBase + 1000 + i : kBase));
        cases.push_back(std::move(c));
    }
    {
        // The newest 300 have no address: older lines take their places.
        Case c{"the newest lines without an address", {line(P, u"movie-5"_qs, kBase - 1000)}, {}};
        // Entries are one second apart. The newest 300 (ext "none") get no address, so the kept
        // 200 run from movie-19699 down to movie-19500, and local movie-5, though replaced, lies
        // below them.
        for (int i = 0; i < 20'000; ++i)
            c.answer.emplace("prog:movie-" + std::to_string(i),
                             lineEntry(kBase + i * 1000LL, false, i >= 19'700 ? "none" : "mkv"));
        cases.push_back(std::move(c));
    }
    {
        // The limit is the whole history's: 150 newer lines of another playlist leave 50 places.
        Case c{"other playlists' lines", {}, {}};
        // 150 lines of Q at falling times; they share the history limit with P's merged lines.
        for (int i = 0; i < 150; ++i)
            c.local.append(line(Q, QStringLiteral("q%1").arg(i), kBase + 10'000'000 - i));
        for (int i = 0; i < 20'000; ++i)
            c.answer.emplace("prog:movie-" + std::to_string(i), lineEntry(scattered(i, 20'000)));
        cases.push_back(std::move(c));
    }
    {
        Case c{"a small answer", {line(P, u"m"_qs, kBase)}, {}};
        // m is newer than the local line and replaces it, n is new, and o has no address.
        c.answer.emplace("prog:m", lineEntry(kBase + 1));
        c.answer.emplace("prog:n", lineEntry(kBase - 1));
        c.answer.emplace("prog:o", lineEntry(kBase - 2, false, "none"));
        cases.push_back(std::move(c));
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UserData::SyncState state;
        state.playlistId = P;
        state.recents = c.local;
        // mergeSync works on a plain state without a store, so its result can be set directly
        // against byTheRule's.
        const UserData::SyncMerge merge = UserData::mergeSync(state, c.answer, addressUnlessNone);
        const QStringList expected = byTheRule(state, c.answer, addressUnlessNone);
        ASSERT_TRUE(merge.recents.has_value());
        EXPECT_LE(merge.recents->size(), UserData::kHistoryLimit);
        EXPECT_EQ(told(*merge.recents), expected);
    }

    // The 120,000-line answer gives what its 200 newest lines alone give.
    const Case &large = cases.front();
    // Pairs of time and key, sorted by falling time; the times here are distinct, so keys never
    // decide the order.
    std::vector<std::pair<std::int64_t, std::string>> byTime;
    for (const auto &m : large.answer)
        byTime.emplace_back(m.value().as_object().at("t").as_int64(), std::string(m.key()));
    std::sort(byTime.begin(), byTime.end(), std::greater<>());
    json::Object small;
    // Keeps the answer's 200 newest entries; the local m at kBase+5 is too old to reach the
    // history in either merge.
    for (size_t i = 0; i < size_t(UserData::kHistoryLimit); ++i)
        small.emplace(byTime[i].second, large.answer.at(byTime[i].second));
    UserData::SyncState state;
    state.playlistId = P;
    state.recents = large.local;
    // Entries below the 200 newest cannot reach the history, so dropping them changes nothing.
    EXPECT_EQ(UserData::mergeSync(state, large.answer, addressUnlessNone).recents,
              UserData::mergeSync(state, small, addressUnlessNone).recents);
}

// The merged history is held to the limit in memory and on disk, newest first.
TEST_F(SyncTest, AMergedHistoryKeepsTheNewest200)
{
    json::Object answer;
    // Times are kBase+i, so movie-119999 is the newest and movie-119800 the 200th. The fixture's
    // m, at kBase, ties only with movie-0, and both drop out.
    for (int i = 0; i < 120'000; ++i)
        answer.emplace("prog:movie-" + std::to_string(i), lineEntry(kBase + i));
    store->applySync(P, answer, anyAddress);
    ASSERT_EQ(store->recents().size(), UserData::kHistoryLimit);
    EXPECT_EQ(store->recents().first().itemID, u"movie-119999"_qs);
    EXPECT_EQ(store->recents().last().itemID, u"movie-119800"_qs);
    // The file holds the same 200 lines, and a reopened store reads them back equal.
    const auto written = json::parse(QByteArray::fromStdString(file(u"recents.json"_qs)));
    ASSERT_TRUE(written && written->is_array());
    EXPECT_EQ(written->as_array().size(), size_t(UserData::kHistoryLimit));
    EXPECT_EQ(reopen()->recents(), store->recents());
    EXPECT_EQ(signalCount, 1);
}

// More marks of one kind than a user makes: the answer is not taken at all, so nothing is lost
// here, and the photo the next exchange compares with is the one before it.
TEST_F(SyncTest, AnAnswerWithMoreMarksThanAUserMakesChangesNothing)
{
    // For each kind, one mark past kMaxSyncMarks makes the store refuse the whole answer, history
    // line n included: no change, no write, no signal.
    for (const char *kind : {"fav:", "later:", "seen:"}) {
        SCOPED_TRACE(kind);
        json::Object answer;
        for (qsizetype i = 0; i <= UserData::kMaxSyncMarks; ++i)
            answer.emplace(kind + std::to_string(i), json::Object{{"t", 1}});
        answer.emplace("prog:n", lineEntry(kBase + 1));
        // A snapshot taken to show that the history line in the same answer was not merged either.
        const QList<RecentEntry> history = store->recents();
        store->applySync(P, answer, anyAddress);
        EXPECT_EQ(store->favoriteIds(P), (QList<QString>{u"a"_qs}));
        EXPECT_EQ(store->watchLaterIds(P), (QList<QString>{u"B"_qs, u"A"_qs}));
        EXPECT_EQ(store->watchedIds(P), (QList<QString>{u"s"_qs}));
        EXPECT_EQ(store->recents(), history);
        flush();
        EXPECT_TRUE(files->writes.isEmpty());
        // Nothing changed, so the next kind starts again from the fixture's state.
        EXPECT_EQ(signalCount, 0);
    }
    // As many as that are taken.
    json::Object answer;
    // Exactly kMaxSyncMarks favourites is within the bound, and they replace P's favourites.
    for (qsizetype i = 0; i < UserData::kMaxSyncMarks; ++i)
        answer.emplace("fav:" + std::to_string(i), json::Object{{"t", 1}});
    store->applySync(P, answer, anyAddress);
    EXPECT_EQ(store->favoriteIds(P).size(), UserData::kMaxSyncMarks);
}

} // namespace
