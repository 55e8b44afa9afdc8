// The window icon is drawn from the SVG compiled into the program.
#include "ui/app_icon.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace nodaria::test {
namespace {

TEST(AppIconTest, DrawsAtTheSizesDesktopsAskFor) {
    const QIcon icon = AppIcon();
    for (int size : {16, 48, 256}) {
        SCOPED_TRACE(size);
        const QImage image = icon.pixmap(size).toImage();
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), size);
        // Opaque in the middle, clear in the corner: the drawing itself, not an empty frame.
        EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255);
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    }
}

} // namespace
} // namespace nodaria::test
