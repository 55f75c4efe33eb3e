// The card marks' shared pictures: held to their limit in bytes, whatever the pictures are.
#include "ui/widgets/shared_pictures.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

QImage picture(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

TEST(SharedPictures, HeldPicturesStayWithinTheLimitAndAreNotPaintedAgain)
{
    SharedPictures pictures(64 * 1024); // sixteen 32 x 32 pictures
    int painted = 0;
    const auto get = [&](const QString &key, int side) {
        return pictures.get(key, [&] {
            ++painted;
            return picture(side);
        });
    };
    EXPECT_EQ(get(QStringLiteral("a"), 32).size(), QSize(32, 32));
    EXPECT_EQ(get(QStringLiteral("a"), 32).size(), QSize(32, 32));
    EXPECT_EQ(painted, 1);
    for (int i = 0; i < 100; ++i) {
        get(QString::number(i), 32);
        EXPECT_LE(pictures.bytes(), 64 * 1024);
    }
    // A picture larger than the whole limit is handed out, painted each time and never held.
    const qsizetype before = pictures.bytes();
    painted = 0;
    EXPECT_EQ(get(QStringLiteral("huge"), 200).size(), QSize(200, 200));
    EXPECT_EQ(get(QStringLiteral("huge"), 200).size(), QSize(200, 200));
    EXPECT_EQ(painted, 2);
    EXPECT_EQ(pictures.bytes(), before) << "the held pictures stay";
}

} // namespace
