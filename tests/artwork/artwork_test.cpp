// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/artwork/artwork.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
    for (int size : {32, 64, 128, 256}) {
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

// The premultiplied average of the icon's pixels in [x0, x1) x [y0, y1),
// weighted by how much of each pixel the area covers.
QRgb areaAverage(const QImage& icon, double x0, double y0, double x1, double y1) {
    double sum[4] = {0, 0, 0, 0}, weight = 0;
    for (int y = static_cast<int>(y0); y < y1; ++y) {
        for (int x = static_cast<int>(x0); x < x1; ++x) {
            const double w = (std::min<double>(x + 1, x1) - std::max<double>(x, x0)) *
                             (std::min<double>(y + 1, y1) - std::max<double>(y, y0));
            const QRgb p = icon.pixel(x, y);
            const double a = qAlpha(p) / 255.0;
            sum[0] += w * qRed(p) * a;
            sum[1] += w * qGreen(p) * a;
            sum[2] += w * qBlue(p) * a;
            sum[3] += w * qAlpha(p);
            weight += w;
        }
    }
    const double alpha = sum[3] / weight;
    if (alpha < 0.5) return qRgba(0, 0, 0, 0);
    auto channel = [&](double v) { return static_cast<int>(std::lround(v / weight * 255.0 / alpha)); };
    return qRgba(channel(sum[0]), channel(sum[1]), channel(sum[2]), static_cast<int>(std::lround(alpha)));
}

// Menus and panels ask for 16 and 24 pixels. At 16 each pixel is the
// average of the 2 x 2 block it covers, so thin lines fade instead of
// vanishing; at 24 the edges blend too (colours between the VGA ones), while
// the clear corners stay clear.
TEST(Artwork, SmallIconsAverageWhatEachPixelCovers) {
    const QImage icon = mainWindowIcon();
    const QImage half = scaledIcon(icon, 16);
    ASSERT_EQ(half.size(), QSize(16, 16));
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const QRgb want = areaAverage(icon, 2 * x, 2 * y, 2 * x + 2, 2 * y + 2);
            const QRgb got = half.pixel(x, y);
            ASSERT_LE(std::abs(qAlpha(got) - qAlpha(want)), 1) << x << "," << y;
            if (qAlpha(want) < 64) continue;  // the colour of a nearly clear pixel hardly shows
            ASSERT_LE(std::max({std::abs(qRed(got) - qRed(want)), std::abs(qGreen(got) - qGreen(want)),
                                std::abs(qBlue(got) - qBlue(want))}),
                      1)
                << x << "," << y;
        }
    }

    const QImage small = scaledIcon(icon, 24);
    ASSERT_EQ(small.size(), QSize(24, 24));
    int blended = 0, uniform = 0;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            const QRgb got = small.pixel(x, y);
            blended += qAlpha(got) == 255 && !inVgaPalette(got);
            // Where all the pixels it covers have one colour, it has that colour.
            std::set<QRgb> covered;
            for (int sy = y * 4 / 3; sy < ((y + 1) * 4 + 2) / 3; ++sy)
                for (int sx = x * 4 / 3; sx < ((x + 1) * 4 + 2) / 3; ++sx) covered.insert(icon.pixel(sx, sy));
            if (covered.size() != 1) continue;
            ++uniform;
            const QRgb want = *covered.begin();
            if (qAlpha(want) == 0)
                EXPECT_EQ(qAlpha(got), 0) << x << "," << y;
            else
                EXPECT_EQ(got, want) << x << "," << y;
        }
    }
    EXPECT_GT(blended, 20) << "picked pixels, not averaged ones";
    EXPECT_GT(uniform, 100);
}

// What a desktop draws from the scalable icon: librsvg, as GTK's icon
// themes use it, renders it exactly as the pixel art at 32 and 256 pixels.
TEST(Artwork, ScalableIconRendersAsThePixelArt) {
    const QString rsvg = QStandardPaths::findExecutable(QStringLiteral("rsvg-convert"));
    if (rsvg.isEmpty()) GTEST_SKIP() << "rsvg-convert is not installed (librsvg2-bin)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile svg(dir.filePath("kestrelle.svg"));
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
    svg.write(iconSvg(mainWindowIcon()).toUtf8());
    svg.close();
    for (int size : {32, 256}) {
        SCOPED_TRACE(size);
        const QString png = dir.filePath(QStringLiteral("%1.png").arg(size));
        QProcess render;
        render.start(rsvg, {QStringLiteral("-w"), QString::number(size), QStringLiteral("-h"), QString::number(size),
                            svg.fileName(), QStringLiteral("-o"), png});
        ASSERT_TRUE(render.waitForFinished(30000));
        ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
        const QImage drawn = QImage(png).convertToFormat(QImage::Format_ARGB32);
        const QImage want = scaledIcon(mainWindowIcon(), size);
        ASSERT_EQ(drawn.size(), want.size());
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) ASSERT_EQ(drawn.pixel(x, y), want.pixel(x, y)) << x << "," << y;
    }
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
    QFile svg(root + QStringLiteral("/scalable/apps/kestrelle.svg"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(svg.readAll()), iconSvg(mainWindowIcon()));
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
