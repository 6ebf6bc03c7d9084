#include "app/artwork/artwork.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace kestrelle::artwork {
namespace {

struct IconCase {
    const char* name;
    QImage (*draw)();
    bool transparentBackground;
};

const IconCase kIcons[] = {
    {"main window icon", mainWindowIcon, true},   {"About button", aboutButtonIcon, true},
    {"Sink button", sinkButtonIcon, true},        {"Float button", floatButtonIcon, true},
    {"viewer icon", viewerIcon, true},            {"About emblem", aboutEmblem, false},
};

bool inVgaPalette(QRgb colour) {
    const auto palette = vgaPalette();
    return std::find(palette.begin(), palette.end(), colour) != palette.end();
}

// Width of the opaque run of each row, from the leftmost to the rightmost
// opaque pixel (0 for an empty row).
std::vector<int> opaqueWidths(const QImage& image) {
    std::vector<int> widths;
    for (int y = 0; y < image.height(); ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) == 0) continue;
            if (first < 0) first = x;
            last = x;
        }
        widths.push_back(first < 0 ? 0 : last - first + 1);
    }
    return widths;
}

TEST(Artwork, EveryIconIs32By32PixelArtInTheVgaColours) {
    for (const IconCase& icon : kIcons) {
        SCOPED_TRACE(icon.name);
        const QImage image = icon.draw();
        ASSERT_EQ(image.size(), QSize(kIconSize, kIconSize));
        EXPECT_EQ(image.format(), QImage::Format_ARGB32);

        std::set<QRgb> colours;
        int transparent = 0;
        for (int y = 0; y < kIconSize; ++y) {
            for (int x = 0; x < kIconSize; ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (qAlpha(pixel) == 0) {
                    ++transparent;
                    continue;
                }
                ASSERT_TRUE(inVgaPalette(pixel))
                    << "pixel (" << x << ", " << y << ") = " << std::hex << pixel;
                colours.insert(pixel);
            }
        }
        EXPECT_GE(colours.size(), 3u) << "too few colours to be a picture";
        if (icon.transparentBackground) {
            // The corners show the button or window behind the icon.
            for (QPoint corner : {QPoint(0, 0), QPoint(31, 0), QPoint(0, 31), QPoint(31, 31)})
                EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << corner.x() << "," << corner.y();
            EXPECT_LT(transparent, kIconSize * kIconSize * 3 / 4) << "mostly empty";
        } else {
            EXPECT_EQ(transparent, 0);
        }
    }
}

TEST(Artwork, IconsDifferFromEachOther) {
    for (std::size_t i = 0; i < std::size(kIcons); ++i)
        for (std::size_t j = i + 1; j < std::size(kIcons); ++j)
            EXPECT_NE(kIcons[i].draw(), kIcons[j].draw()) << kIcons[i].name << " vs " << kIcons[j].name;
}

// An arrow ends in a narrow point on one side and in the square end of its
// shaft on the other, with the head, much wider than the shaft, between.
TEST(Artwork, ArrowButtonsPointTheirWay) {
    struct Case {
        const char* name;
        QImage image;
        bool pointsUp;
    };
    for (const Case& arrow : {Case{"Float", floatButtonIcon(), true}, Case{"Sink", sinkButtonIcon(), false}}) {
        SCOPED_TRACE(arrow.name);
        std::vector<int> widths = opaqueWidths(arrow.image);
        std::erase(widths, 0);
        ASSERT_GE(widths.size(), 10u);
        const int point = arrow.pointsUp ? widths.front() : widths.back();
        const int shaftEnd = arrow.pointsUp ? widths.back() : widths.front();
        const int head = *std::max_element(widths.begin(), widths.end());
        EXPECT_LT(point, shaftEnd);
        EXPECT_GE(head, 2 * shaftEnd);
    }
}

// The emblem sits in a picture box with a blue background and a cyan
// foreground; the artwork carries both.
TEST(Artwork, EmblemIsDrawnOnBlueWithCyan) {
    const QImage emblem = aboutEmblem();
    EXPECT_EQ(emblem.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(emblem.pixel(31, 31), qRgb(0, 0, 255));
    int cyan = 0;
    for (int y = 0; y < kIconSize; ++y)
        for (int x = 0; x < kIconSize; ++x) cyan += emblem.pixel(x, y) == qRgb(0, 255, 255);
    EXPECT_GT(cyan, 50);
}

TEST(Artwork, ScaledIconKeepsThePixelsSharp) {
    const QImage icon = mainWindowIcon();
    for (int size : {32, 64, 128}) {
        SCOPED_TRACE(size);
        const QImage scaled = scaledIcon(icon, size);
        ASSERT_EQ(scaled.size(), QSize(size, size));
        const int factor = size / kIconSize;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                ASSERT_EQ(scaled.pixel(x, y), icon.pixel(x / factor, y / factor)) << x << "," << y;
    }
    // At a size that is no multiple, every pixel is still one of the icon's.
    std::set<QRgb> source;
    for (int y = 0; y < kIconSize; ++y)
        for (int x = 0; x < kIconSize; ++x) source.insert(icon.pixel(x, y));
    const QImage odd = scaledIcon(icon, 48);
    ASSERT_EQ(odd.size(), QSize(48, 48));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) ASSERT_TRUE(source.count(odd.pixel(x, y))) << x << "," << y;

    EXPECT_TRUE(scaledIcon(icon, 0).isNull());
    EXPECT_TRUE(scaledIcon(QImage(), 32).isNull());
}

TEST(Artwork, ThemeIconsAreWrittenAtEverySize) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.filePath("hicolor");
    const Status written = writeThemeIcons(root);
    ASSERT_TRUE(written.ok()) << written.error().message;
    for (int size : kThemeIconSizes) {
        SCOPED_TRACE(size);
        const QString file = QStringLiteral("%1/%2x%2/apps/kestrelle.png").arg(root).arg(size);
        QImage read(file);
        ASSERT_FALSE(read.isNull()) << file.toStdString();
        EXPECT_EQ(read.convertToFormat(QImage::Format_ARGB32), scaledIcon(mainWindowIcon(), size));
    }
}

TEST(Artwork, ThemeIconsReportAFolderThatCannotBeMade) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A plain file where the theme folder should be.
    const QString blocker = dir.filePath("hicolor");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    const Status written = writeThemeIcons(blocker);
    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.error().message.find(blocker.toStdString()), std::string::npos) << written.error().message;
}

}  // namespace
}  // namespace kestrelle::artwork
