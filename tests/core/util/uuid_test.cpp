#include "core/util/uuid.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

bool isLowerHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
}

} // namespace

TEST(UuidTest, HasTheVersionFourLayout)
{
    for (int n = 0; n < 200; ++n) {
        const QString id = uuid::newUuid();
        SCOPED_TRACE(id.toStdString());
        ASSERT_EQ(id.size(), 36);
        for (qsizetype k = 0; k < id.size(); ++k) {
            if (k == 8 || k == 13 || k == 18 || k == 23)
                EXPECT_EQ(id[k], u'-') << k;
            else
                EXPECT_TRUE(isLowerHex(id[k])) << k;
        }
        EXPECT_EQ(id[14], u'4');
        EXPECT_TRUE(QStringLiteral("89ab").contains(id[19]));
    }
}

TEST(UuidTest, DrawsFreshValues)
{
    // Also catches bytes that never change: 2000 draws of the random bits must differ everywhere.
    QSet<QString> seen;
    QSet<QChar> charsAt[36];
    for (int n = 0; n < 2000; ++n) {
        const QString id = uuid::newUuid();
        seen.insert(id);
        for (qsizetype k = 0; k < id.size(); ++k)
            charsAt[k].insert(id[k]);
    }
    EXPECT_EQ(seen.size(), 2000);
    for (qsizetype k = 0; k < 36; ++k) {
        SCOPED_TRACE(k);
        if (k == 8 || k == 13 || k == 18 || k == 23 || k == 14)
            EXPECT_EQ(charsAt[k].size(), 1);
        else if (k == 19)
            EXPECT_EQ(charsAt[k].size(), 4);
        else
            EXPECT_EQ(charsAt[k].size(), 16);
    }
}

TEST(UuidTest, SpreadsTheRandomBitsOverAllBytes)
{
    // A fault that copies one random byte into several shows up as equal neighbouring bytes; with
    // independent bytes, four equal ones come up once in 16 million draws.
    int repeated = 0;
    for (int n = 0; n < 500; ++n) {
        const QString id = uuid::newUuid();
        const QStringView head = QStringView(id).first(8);
        const QStringView tail = QStringView(id).sliced(24, 8);
        if (head.sliced(0, 2) == head.sliced(2, 2) && head.sliced(2, 2) == head.sliced(4, 2) &&
            head.sliced(4, 2) == head.sliced(6, 2))
            ++repeated;
        if (tail.sliced(0, 2) == tail.sliced(2, 2) && tail.sliced(2, 2) == tail.sliced(4, 2) &&
            tail.sliced(4, 2) == tail.sliced(6, 2))
            ++repeated;
    }
    EXPECT_LT(repeated, 3);
}
