#include "core/util/value_equality.h"

#include "core/models/media_item.h"
#include "support/sample_items.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <unordered_set>
#include <vector>

namespace {

// A set and a map that iterate in insertion order, so that the order-independence of the deep
// hash is really exercised (QSet and QHash may iterate two equal containers alike).
template <typename T>
struct InsertionSet
{
    using key_type = T;
    using value_type = T;
    std::vector<T> items;
    auto begin() const { return items.begin(); }
    auto end() const { return items.end(); }
    size_t size() const { return items.size(); }
    auto find(const T &t) const { return std::find(items.begin(), items.end(), t); }
};

template <typename K, typename V>
struct InsertionMap
{
    using key_type = K;
    using mapped_type = V;
    std::vector<std::pair<K, V>> entries;
    auto begin() const { return entries.begin(); }
    auto end() const { return entries.end(); }
    size_t size() const { return entries.size(); }
    auto find(const K &k) const
    {
        return std::find_if(entries.begin(), entries.end(), [&](const auto &e) { return e.first == k; });
    }
};

struct Blocked : ValueEquality<Blocked>
{
    bool enabled = false;
    InsertionSet<QString> ids;
    auto props() const { return std::tie(enabled, ids); }
};

struct Progress : ValueEquality<Progress>
{
    QString title;
    double position = 0;
    std::optional<double> duration;
    auto props() const { return std::tie(title, position, duration); }
};

struct Shelf : ValueEquality<Shelf>
{
    QList<Progress> entries;
    InsertionMap<QString, QList<double>> marks;
    QMap<QString, Progress> byKey;
    QHash<QString, QList<Progress>> groups;
    auto props() const { return std::tie(entries, marks, byKey, groups); }
};

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(ValueEquality, SetsEqualWhateverTheirInsertionOrder)
{
    Blocked a{{}, true, {{QStringLiteral("12"), QStringLiteral("7"), QStringLiteral("30")}}};
    Blocked b{{}, true, {{QStringLiteral("30"), QStringLiteral("12"), QStringLiteral("7")}}};
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    Blocked c = b;
    c.ids.items.back() = QStringLiteral("8");
    EXPECT_NE(a, c);
    Blocked d = a;
    d.ids.items.pop_back();
    EXPECT_NE(a, d);
}

TEST(ValueEquality, NotANumberEqualsItselfAndSignedZerosHashAlike)
{
    const Progress a{{}, QStringLiteral("Episodio"), nan, nan};
    const Progress b{{}, QStringLiteral("Episodio"), -nan, nan};
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());

    const Progress zero{{}, QStringLiteral("x"), 0.0, std::nullopt};
    const Progress negativeZero{{}, QStringLiteral("x"), -0.0, std::nullopt};
    EXPECT_EQ(zero, negativeZero);
    EXPECT_EQ(zero.hash(), negativeZero.hash());

    EXPECT_NE(a, (Progress{{}, QStringLiteral("Episodio"), 1.0, nan}));
    EXPECT_NE(zero, (Progress{{}, QStringLiteral("x"), 0.0, 0.0})) << "absent differs from present";
}

TEST(ValueEquality, DeepOverListsAndMaps)
{
    const Progress p1{{}, QStringLiteral("a"), 1, 2};
    const Progress p2{{}, QStringLiteral("b"), nan, std::nullopt};
    Shelf a;
    a.entries = {p1, p2};
    a.marks.entries = {{QStringLiteral("k1"), {1.0, nan}}, {QStringLiteral("k2"), {}}};
    a.byKey = {{QStringLiteral("x"), p2}};
    a.groups = {{QStringLiteral("g"), {p1, p2}}};

    Shelf b = a;
    b.marks.entries = {{QStringLiteral("k2"), {}}, {QStringLiteral("k1"), {1.0, nan}}};
    EXPECT_EQ(a, b) << "map entries compare by key, values deeply (NaN inside a list)";
    EXPECT_EQ(a.hash(), b.hash());

    const std::vector<std::function<void(Shelf &)>> changes = {
        [](Shelf &s) { std::swap(s.entries[0], s.entries[1]); },
        [](Shelf &s) { s.entries.removeLast(); },
        [](Shelf &s) { s.marks.entries[0].second[0] = 2.0; },
        [](Shelf &s) { s.marks.entries[1].first = QStringLiteral("k3"); },
        [](Shelf &s) { s.byKey[QStringLiteral("x")].position = 0; },
        [](Shelf &s) { s.byKey.insert(QStringLiteral("y"), Progress{}); },
        [](Shelf &s) { s.groups[QStringLiteral("g")].removeFirst(); },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        Shelf c = a;
        changes[i](c);
        EXPECT_NE(a, c);
    }
}

TEST(ValueEquality, WorksAsHashKey)
{
    QSet<Progress> set;
    set.insert(Progress{{}, QStringLiteral("a"), nan, std::nullopt});
    set.insert(Progress{{}, QStringLiteral("a"), nan, std::nullopt});
    set.insert(Progress{{}, QStringLiteral("a"), -0.0, std::nullopt});
    set.insert(Progress{{}, QStringLiteral("a"), 0.0, std::nullopt});
    EXPECT_EQ(set.size(), 2);
    std::unordered_set<Progress> stdSet(set.begin(), set.end());
    EXPECT_EQ(stdSet.size(), 2u);
}

TEST(ValueEquality, MediaItemEveryFieldCounts)
{
    const MediaItem base(test_support::fullMediaItemFields());
    const MediaItem same(test_support::fullMediaItemFields());
    EXPECT_EQ(base, same);
    EXPECT_EQ(base.hash(), same.hash());

    const Uri other = *Uri::parse(u"http://other.example.com/x");
    const std::vector<std::pair<const char *, std::function<void(MediaItemFields &)>>> changes = {
        {"id", [](auto &f) { f.id += u'x'; }},
        {"streamID", [](auto &f) { f.streamID += u'x'; }},
        {"name", [](auto &f) { f.name += u'x'; }},
        {"kind", [](auto &f) { f.kind = MediaKind::series; }},
        {"logo", [&](auto &f) { f.logo = other; }},
        {"categoryID", [](auto &f) { f.categoryID.reset(); }},
        {"groupTitle", [](auto &f) { f.groupTitle = QStringLiteral("Otro"); }},
        {"directURL", [&](auto &f) { f.directURL = other; }},
        {"containerExtension", [](auto &f) { f.containerExtension = QStringLiteral("mp4"); }},
        {"epgChannelID", [](auto &f) { f.epgChannelID.reset(); }},
        {"number", [](auto &f) { f.number = 4; }},
        {"rating", [](auto &f) { f.rating = 7.25; }},
        {"plot", [](auto &f) { f.plot.reset(); }},
        {"year", [](auto &f) { f.year = QStringLiteral("2022"); }},
        {"cast", [](auto &f) { f.cast.reset(); }},
        {"director", [](auto &f) { f.director = QStringLiteral("Otra"); }},
        {"genre", [](auto &f) { f.genre.reset(); }},
        {"durationSeconds", [](auto &f) { f.durationSeconds = 5401; }},
        {"addedAt", [](auto &f) { f.addedAt.reset(); }},
        {"backdrop", [](auto &f) { f.backdrop.reset(); }},
    };
    for (const auto &[field, change] : changes) {
        SCOPED_TRACE(field);
        MediaItemFields f = test_support::fullMediaItemFields();
        change(f);
        EXPECT_NE(base, MediaItem(f));
    }

    // From absent to present, on an otherwise empty item.
    MediaItemFields bare;
    MediaItemFields withNumber;
    withNumber.number = 0;
    EXPECT_NE(MediaItem(bare), MediaItem(withNumber));
    EXPECT_EQ(MediaItem(bare), MediaItem());
}

} // namespace
