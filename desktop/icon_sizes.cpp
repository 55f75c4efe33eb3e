// Writes the program's icon at one size of the desktop's icon theme from the logo, when the
// program is built: icon_sizes <logo.png> <size> <out.png>. The logo is only ever scaled down.
#include <QImage>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <logo.png> <size> <out.png>\n", argv[0]);
        return 2;
    }
    const QImage logo(QString::fromLocal8Bit(argv[1]));
    const int size = std::atoi(argv[2]);
    if (logo.isNull() || size <= 0 || size > logo.width() || size > logo.height()) {
        std::fprintf(stderr, "%s: cannot make a %s px icon of %s\n", argv[0], argv[2], argv[1]);
        return 1;
    }
    const QImage icon = logo.convertToFormat(QImage::Format_ARGB32)
                            .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!icon.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[3]);
        return 1;
    }
    return 0;
}
