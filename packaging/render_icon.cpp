// Renders the program's icon (an XPM) into a square PNG of a given size for
// the desktop's icon theme, at build time. A size that is a whole multiple of
// the picture's is scaled pixel by pixel, so the pixel art keeps its edges.
#include <QImage>
#include <QString>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("usage: quarnel_render_icon ICON.xpm SIZE OUT.png\n", stderr);
        return 2;
    }
    const QImage icon(QString::fromLocal8Bit(argv[1]));
    if (icon.isNull() || icon.width() != icon.height()) {
        std::fprintf(stderr, "quarnel_render_icon: %s: not a square picture\n", argv[1]);
        return 1;
    }
    bool isNumber = false;
    const int size = QString::fromLocal8Bit(argv[2]).toInt(&isNumber);
    if (!isNumber || size < icon.width() || size % icon.width() != 0) {
        std::fprintf(stderr, "quarnel_render_icon: %s: not a multiple of %d\n", argv[2], icon.width());
        return 2;
    }
    const QImage rendered = icon.convertToFormat(QImage::Format_ARGB32)
                                .scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (!rendered.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "quarnel_render_icon: %s: cannot write\n", argv[3]);
        return 1;
    }
    return 0;
}
