#include "core/util/text_block.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <optional>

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
