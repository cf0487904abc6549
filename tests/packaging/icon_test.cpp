// The icon theme's pictures made at build time against the program's own
// icon: the same pixels, each a square block of the larger size, and the
// transparent corners still transparent.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

namespace {

TEST(InstalledIcons, EachSizeIsTheProgramsIconPixelForPixel)
{
    const QImage icon = QImage(QStringLiteral(QUARNEL_ICON_XPM)).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(icon.size(), QSize(32, 32));
    for (const int size : {32, 64, 128}) {
        SCOPED_TRACE(size);
        const QString path = QStringLiteral(QUARNEL_RENDERED_ICONS "/%1x%1/quarnel.png").arg(size);
        QImage rendered(path);
        ASSERT_FALSE(rendered.isNull()) << path.toStdString();
        ASSERT_EQ(rendered.size(), QSize(size, size));
        rendered = rendered.convertToFormat(QImage::Format_ARGB32);
        const int scale = size / 32;
        int differing = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                if (rendered.pixel(x, y) != icon.pixel(x / scale, y / scale)) ++differing;
            }
        }
        EXPECT_EQ(differing, 0);
        // The picture's top left pixel is transparent: the theme's icon keeps it so.
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(rendered.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(rendered.pixel(size / 2, size / 2)), 255);
    }
}

}  // namespace
