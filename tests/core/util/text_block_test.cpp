#include "core/util/text_block.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

// The strings of one block behave as independent strings: each ends at its own NUL, a change
// to one never shows in another, and any one of them keeps the block alive after the others are
// gone (the sanitizer run checks the memory).
TEST(TextBlockTest, StringsShareOneBlockAndStayIndependent)
{
    std::optional<QString> a;
    std::optional<QString> b;
    std::optional<QString> c;
    QString empty;
    {
        TextBlock block(3 + 4 + 6, 4);
        a = block.add(u"uno");
        b = block.add({u"do", u"s", u"!"});
        c = block.add(u"tres t");
        empty = block.add(u"");
    }
    EXPECT_EQ(*a, u"uno"_qs);
    EXPECT_EQ(*b, u"dos!"_qs);
    EXPECT_EQ(*c, u"tres t"_qs);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isNull());
    EXPECT_EQ(a->utf16()[3], u'\0');
    EXPECT_EQ(b->utf16()[4], u'\0');
    EXPECT_EQ(QStringView(*b).data(), QStringView(*a).data() + 4); // one block

    // Changing a shared string copies it first.
    QString copy = *a;
    copy += u" y m\u00e1s";
    a->replace(0, 1, u"U"_qs);
    EXPECT_EQ(*a, u"Uno"_qs);
    EXPECT_EQ(copy, u"uno y m\u00e1s"_qs);
    EXPECT_EQ(*b, u"dos!"_qs);

    // The last string over the block may grow in place over the parts of strings that are gone.
    a.reset();
    c.reset();
    empty = QString();
    b->append(QString(100, u'x'));
    b->prepend(u"\u00a1"_qs);
    EXPECT_EQ(*b, u"\u00a1dos!"_qs + QString(100, u'x'));
    b->squeeze();
    EXPECT_EQ(b->size(), 105);
}

// A block that is too small still gives every text, from allocations of their own.
TEST(TextBlockTest, TextsBeyondTheBlockAreStillRight)
{
    TextBlock block(4, 1);
    const QString first = block.add(u"abcd");
    const QString second = block.add({u"ef", u"gh"});
    const QString third = block.add(u"");
    EXPECT_EQ(first, u"abcd"_qs);
    EXPECT_EQ(second, u"efgh"_qs);
    EXPECT_TRUE(third.isEmpty());

    TextBlock none(0, 0);
    EXPECT_EQ(none.add(u"z"), u"z"_qs);
}

// An arena puts the texts of many records in one block, never splits a record's texts between
// blocks, and gives a large record a block of its own; every text reads back right, and each
// keeps its block alive after the arena is gone.
TEST(TextBlockTest, ArenaSharesBlocksBetweenRecords)
{
    struct Record
    {
        QString name;
        QString address;
    };
    std::vector<Record> records;
    {
        TextArena arena;
        for (int k = 0; k < 400; ++k) {
            // Every 50th record is larger than a quarter of a block.
            const QString address = k % 50 == 7 ? QString(3000, u'a') + QString::number(k)
                                                 : u"http://h.example/"_qs + QString::number(k);
            const QString name = u"Canal "_qs + QString::number(k);
            TextBlock &block = arena.room(name.size() + address.size(), 2);
            records.push_back({block.add(name), block.add(address)});
        }
    }
    int shared = 0;
    for (size_t k = 0; k < records.size(); ++k) {
        const Record &r = records[k];
        EXPECT_EQ(r.name, u"Canal "_qs + QString::number(qsizetype(k)));
        EXPECT_TRUE(r.address.endsWith(QString::number(qsizetype(k))));
        EXPECT_EQ(QStringView(r.address).data(), QStringView(r.name).data() + r.name.size() + 1) << k;
        if (k > 0 && QStringView(r.name).data() ==
                         QStringView(records[k - 1].address).data() + records[k - 1].address.size() + 1)
            ++shared;
        if (k % 50 == 7 || (k > 0 && (k - 1) % 50 == 7)) {
            // A large record's block holds its texts alone.
            EXPECT_NE(QStringView(r.name).data(),
                      QStringView(records[k - 1].address).data() + records[k - 1].address.size() + 1);
        }
    }
    // Most records follow the one before in its block.
    EXPECT_GT(shared, 300);
}
