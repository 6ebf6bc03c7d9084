// SPDX-License-Identifier: GPL-3.0-or-later
// The JPEG and TIFF readers on files libjpeg and libtiff write themselves:
// a progressive JPEG, whose coefficients the decode keeps in the picture's
// own memory, shows exactly what the baseline file of the same coefficients
// shows, in every sampling, size and orientation; a JPEG whose scans or
// restart intervals leave part of the picture out is refused; and every
// TIFF layout, strips or tiles, planes or not, upright or turned, shows the
// pixels it stores.
#include "platform/picture/picture.h"
#include "tests/formats/codec_fixtures.h"
#include "tests/formats/photo_fixtures.h"

#include <QTransform>

#include <gtest/gtest.h>

#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace {

using kestrelle::picture::Readers;
namespace codecs = kestrelle::testing::codecs;
namespace photos = kestrelle::testing::photos;

std::span<const std::uint8_t> bytesOf(const QByteArray& data) {
    return {reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size())};
}

kestrelle::Result<kestrelle::picture::Picture> decoded(const QByteArray& bytes, std::uint64_t maxImageBytes = 1u << 30) {
    return kestrelle::picture::decode(bytesOf(bytes), kestrelle::picture::Limits{.maxImageBytes = maxImageBytes},
                                      Readers::WithQt);
}

std::string hex(QRgb c) {
    char text[16];
    std::snprintf(text, sizeof text, "#%08X", c);
    return text;
}

// "" when the two are the same picture, else where they first differ.
std::string firstDifference(const QImage& got, const QImage& want, int tolerance = 0) {
    if (got.size() != want.size())
        return "size " + std::to_string(got.width()) + "x" + std::to_string(got.height()) + ", want " +
               std::to_string(want.width()) + "x" + std::to_string(want.height());
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x) {
            const QRgb g = got.pixel(x, y), w = want.pixel(x, y);
            if (std::abs(qRed(g) - qRed(w)) > tolerance || std::abs(qGreen(g) - qGreen(w)) > tolerance ||
                std::abs(qBlue(g) - qBlue(w)) > tolerance || std::abs(qAlpha(g) - qAlpha(w)) > tolerance)
                return "at " + std::to_string(x) + "," + std::to_string(y) + ": " + hex(g) + ", want " + hex(w);
        }
    return "";
}

// The stored picture as its orientation shows it.
QImage turned(const QImage& stored, int orientation) {
    switch (orientation) {
        case 2: return stored.mirrored(true, false);
        case 3: return stored.mirrored(true, true);
        case 4: return stored.mirrored(false, true);
        case 5: return stored.transformed(QTransform(0, 1, 1, 0, 0, 0));
        case 6: return stored.transformed(QTransform().rotate(90));
        case 7: return stored.transformed(QTransform(0, -1, -1, 0, 0, 0));
        case 8: return stored.transformed(QTransform().rotate(270));
        default: return stored;
    }
}

// --- JPEG ------------------------------------------------------------------

struct Sampling {
    const char* name;
    codecs::JpegOptions options;
};

const std::vector<Sampling>& samplings() {
    static const std::vector<Sampling> all = {
        {"4:2:0", {.lumaH = 2, .lumaV = 2}},
        {"4:2:2", {.lumaH = 2, .lumaV = 1}},
        {"4:4:0", {.lumaH = 1, .lumaV = 2}},
        {"4:4:4", {.lumaH = 1, .lumaV = 1}},
        {"4:1:1", {.lumaH = 4, .lumaV = 1}},
        {"grey", {.grey = true}},
        {"CMYK", {.cmyk = true}},
    };
    return all;
}

// A layout mistake in the coefficients' placement (a row where pixels are
// written before it is read, rows of two components crossing) changes
// pixels: the same coefficients decoded in one scan are the reference.
TEST(JpegReader, DecodesAProgressiveFileAsTheBaselineOfItsCoefficients) {
    // Sizes a whole iMCU row or less, odd ones that leave a partial last
    // row or column of blocks, wide and tall ones.
    const std::vector<QSize> sizes = {{1, 1}, {17, 9}, {64, 48}, {250, 3}, {3, 250}, {129, 65}};
    for (const Sampling& sampling : samplings()) {
        for (const QSize size : sizes) {
            const QByteArray baseline = codecs::jpeg(photos::noisyGradient(size), sampling.options);
            const QByteArray progressive = codecs::progressive(baseline);
            for (const int orientation : {1, 2, 3, 4, 6, 8}) {
                SCOPED_TRACE(std::string(sampling.name) + " " + std::to_string(size.width()) + " x " +
                             std::to_string(size.height()) + " orientation " + std::to_string(orientation));
                const auto want = decoded(photos::withExifOrientation(baseline, orientation));
                const auto got = decoded(photos::withExifOrientation(progressive, orientation));
                ASSERT_TRUE(want.ok()) << want.error().message;
                ASSERT_TRUE(got.ok()) << got.error().message;
                EXPECT_EQ(firstDifference(got->image(), want->image()), "");
            }
        }
    }
}

// One scan a component is a multi-scan file too: its coefficients are kept
// whole until the last scan.
TEST(JpegReader, DecodesAFileOfAScanAComponentAsOneOfAllTogether) {
    for (const Sampling& sampling : samplings()) {
        SCOPED_TRACE(sampling.name);
        const QImage picture = photos::noisyGradient({75, 41});
        codecs::JpegOptions apart = sampling.options;
        apart.scanPerComponent = true;
        const auto want = decoded(codecs::jpeg(picture, sampling.options));
        const auto got = decoded(codecs::jpeg(picture, apart));
        ASSERT_TRUE(want.ok()) << want.error().message;
        ASSERT_TRUE(got.ok()) << got.error().message;
        EXPECT_EQ(firstDifference(got->image(), want->image()), "");
    }
}

// What a progressive decode holds beside its picture: nothing for 4:2:0
// (its coefficients, three quarters of the picture, lie in the picture's
// rows), half the picture for 4:4:4, all of its coefficients for a turned
// picture, whose rows are written as columns.
TEST(JpegReader, KeepsAProgressiveFilesCoefficientsInItsPicture) {
    const QImage picture = photos::noisyGradient({1024, 1024});
    const std::uint64_t pictureBytes = 4u << 20;
    const QByteArray p420 = codecs::progressive(codecs::jpeg(picture, {.lumaH = 2, .lumaV = 2}));
    const QByteArray p444 = codecs::progressive(codecs::jpeg(picture, {.lumaH = 1, .lumaV = 1}));
    EXPECT_TRUE(decoded(p420, pictureBytes).ok());
    const auto wide = decoded(p444, pictureBytes);
    ASSERT_FALSE(wide.ok());
    EXPECT_NE(wide.error().message.find("1024 x 1024 needs 7 MB"), std::string::npos) << wide.error().message;
    // Half the picture, and an iMCU row's coefficients (48 KB) for rounding.
    EXPECT_TRUE(decoded(p444, pictureBytes * 3 / 2 + (64u << 10)).ok());
    const auto quarterTurn = decoded(photos::withExifOrientation(p420, 6), pictureBytes);
    ASSERT_FALSE(quarterTurn.ok());
    EXPECT_NE(quarterTurn.error().message.find("needs 7 MB"), std::string::npos) << quarterTurn.error().message;
    EXPECT_TRUE(decoded(photos::withExifOrientation(p420, 3), pictureBytes).ok());
}

// The offsets of a JPEG's markers of that code.
std::vector<qsizetype> markersOf(const QByteArray& jpeg, unsigned char first, unsigned char last) {
    std::vector<qsizetype> at;
    for (qsizetype i = 0; i + 1 < jpeg.size(); ++i) {
        const auto code = static_cast<unsigned char>(jpeg[i + 1]);
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF && code >= first && code <= last) at.push_back(i);
    }
    return at;
}

TEST(JpegReader, RefusesAFileWhoseScansOrRestartsLeavePartOfThePictureOut) {
    const QImage picture = photos::noisyGradient({96, 64});
    const QByteArray end("\xFF\xD9", 2);
    const QByteArray progressive = codecs::progressive(codecs::jpeg(picture, {}));
    const std::vector<qsizetype> scans = markersOf(progressive, 0xDA, 0xDA);
    ASSERT_GT(scans.size(), 5u);
    const QByteArray apart = codecs::jpeg(picture, {.scanPerComponent = true});
    const std::vector<qsizetype> apartScans = markersOf(apart, 0xDA, 0xDA);
    ASSERT_EQ(apartScans.size(), 3u);
    const QByteArray restarts = codecs::jpeg(picture, {.restartBlocks = 2});
    const std::vector<qsizetype> rst = markersOf(restarts, 0xD0, 0xD7);
    ASSERT_GT(rst.size(), 6u);
    // Every RST1 made an RST5, as a careless joining of two files leaves them.
    QByteArray renumbered = restarts;
    for (const qsizetype at : rst)
        if (static_cast<unsigned char>(renumbered[at + 1]) == 0xD1) renumbered[at + 1] = static_cast<char>(0xD5);
    // The data of one restart interval left out, its marker with it.
    const QByteArray skipped = restarts.left(rst[2]) + restarts.mid(rst[3]);
    const std::string cut = "JPEG: the data ends before the picture does (its scans leave part of the picture out)";
    const std::string damaged = "JPEG: its data is damaged";
    const struct {
        const char* name;
        QByteArray bytes;
        std::string refusal;
    } rows[] = {
        {"progressive, cut after its first scan, its end marker put back", progressive.left(scans[1]) + end, cut},
        {"progressive, cut before its last scan, its end marker put back", progressive.left(scans.back()) + end, cut},
        {"a scan a component, the last one left out", apart.left(apartScans.back()) + end, cut},
        {"restart markers out of their order", renumbered, damaged},
        {"a restart interval left out", skipped, damaged},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto refused = decoded(row.bytes);
        ASSERT_FALSE(refused.ok());
        EXPECT_NE(refused.error().message.find(row.refusal), std::string::npos) << refused.error().message;
    }
    // Whole, each reads.
    for (const QByteArray& whole : {progressive, apart, restarts}) {
        const auto shown = decoded(whole);
        EXPECT_TRUE(shown.ok()) << shown.error().message;
    }
}

// --- TIFF ------------------------------------------------------------------

TEST(TiffReader, ShowsEveryLayoutPixelForPixel) {
    using codecs::TiffColour;
    QImage source = photos::noisyGradient({37, 22}).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            const QRgb p = source.pixel(x, y);
            source.setPixel(x, y, qRgba(qRed(p), qGreen(p), qBlue(p), (x * 9 + y * 5) % 256));
        }
    const QImage opaque = source.convertToFormat(QImage::Format_RGB32);
    struct Layout {
        codecs::TiffOptions options;
        int tolerance = 0;  // for JPEG, and for libtiff's own colour conversion of L*a*b*
    };
    std::vector<Layout> layouts;
    for (const int bits : {1, 2, 4, 8, 16}) {
        layouts.push_back({{.colour = TiffColour::Grey, .bits = bits}});
        layouts.push_back({{.colour = TiffColour::WhiteIsZero, .bits = bits, .tile = 16}});
        layouts.push_back({{.colour = TiffColour::Palette, .bits = bits, .rowsPerStrip = 5}});
    }
    for (const int bits : {8, 16}) {
        layouts.push_back({{.colour = TiffColour::Rgb, .bits = bits, .alpha = true}});
        layouts.push_back({{.colour = TiffColour::Rgb, .bits = bits, .alpha = true, .planes = true, .rowsPerStrip = 5}});
        layouts.push_back({{.colour = TiffColour::Rgb, .bits = bits, .planes = true, .tile = 16}});
        layouts.push_back({{.colour = TiffColour::Cmyk, .bits = bits, .rowsPerStrip = 3}});
        layouts.push_back({{.colour = TiffColour::Grey, .bits = bits, .alpha = true, .planes = true}});
    }
    for (const int bits : {16, 32}) {
        layouts.push_back({{.colour = TiffColour::Rgb, .bits = bits, .floating = true, .alpha = true}});
        layouts.push_back({{.colour = TiffColour::Grey, .bits = bits, .floating = true, .tile = 16}});
        layouts.push_back({{.colour = TiffColour::Rgb, .bits = bits, .floating = true, .planes = true}});
    }
    layouts.push_back({{.colour = TiffColour::Rgb, .bits = 8, .alpha = true, .tile = 16, .compression = 8}});
    layouts.push_back({{.colour = TiffColour::Rgb, .bits = 8, .rowsPerStrip = 16, .compression = 7}, 40});
    layouts.push_back({{.colour = TiffColour::Rgb, .bits = 8, .tile = 16, .compression = 7}, 40});
    // Read by libtiff's TIFFRGBAImage, a strip at a time.
    layouts.push_back({{.colour = TiffColour::CieLab, .bits = 8, .rowsPerStrip = 4}, 40});
    for (const Layout& layout : layouts) {
        for (const int orientation : {1, 3, 6, 8}) {
            codecs::TiffOptions options = layout.options;
            options.orientation = orientation;
            SCOPED_TRACE(codecs::describe(options));
            // JPEG tiles whole: a partial tile's padding would bleed into
            // the picture's edge.
            const QImage image = options.compression == 7 ? opaque.copy(0, 0, 32, 16) : options.alpha ? source : opaque;
            const QByteArray file = codecs::tiff(image, options);
            const auto picture = decoded(file);
            ASSERT_TRUE(picture.ok()) << picture.error().message;
            EXPECT_EQ(picture->image().hasAlphaChannel(), options.alpha);
            const QImage want = turned(options.compression == 7 ? image : codecs::tiffPixels(image, options), orientation);
            EXPECT_EQ(firstDifference(picture->image(), want, layout.tolerance), "");
        }
    }
}

// A tile is read whole: one larger than half the picture is refused (a
// 1000 x 10 picture in one 4096-square tile of 16-bit RGB, 96 MB for a
// 40 KB picture); tiles of a usual size are not.
TEST(TiffReader, RefusesATileThatWouldCostMoreThanThePicture) {
    const QImage picture = photos::noisyGradient({1000, 10});
    const auto refused = decoded(codecs::tiff(picture, {.colour = codecs::TiffColour::Rgb, .bits = 16, .tile = 4096,
                                                        .compression = 8}));
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().message.find("TIFF: 1000 x 10: its tiles need 97 MB beside the picture"), std::string::npos)
        << refused.error().message;
    EXPECT_TRUE(decoded(codecs::tiff(picture, {.colour = codecs::TiffColour::Rgb, .bits = 16, .tile = 256,
                                               .compression = 8}))
                    .ok());
}

}  // namespace
