// SPDX-License-Identifier: GPL-3.0-or-later
// Icon entries built here: the AND mask at every depth, entry choice, PNG entries.
#include "platform/picture/file_bytes.h"
#include "platform/picture/icon.h"
#include "platform/picture/picture.h"
#include "tests/picture/fixtures.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace kestrelle::picture {
namespace {

using testing::ByteVector;
using testing::ByteWriter;
using testing::comparePixels;
using testing::DibSpec;
using testing::packedDib;
using testing::Pixels;

// Builds icon files byte by byte in memory and checks what the decoder makes of them. The helpers
// produce one entry's data, iconFile puts a directory in front of the entries, and the tests hand
// the result to decode, icon::decode or loadFile and look at pixels, depth or the error message.
// Most pictures are one solid colour per entry, so the colour of a single pixel tells which entry
// was chosen. The later tests also check which byte ranges the decoder requests, and that loading
// from disk gives the same image as decoding from memory.
struct EntryData {
    int width, height;
    ByteVector data;  // a packed DIB with its mask, or a PNG stream
};

// The sizes go in as given and are not checked against the data, so a caller can describe an entry
// falsely. The 16-bit field after the planes is the bit count and stays 0, which leaves an entry's
// depth to be found in its own data.
ByteVector iconFile(const std::vector<EntryData>& entries) {
    ByteWriter w;
    w.u16(0).u16(1).u16(static_cast<unsigned>(entries.size()));
    // Image data starts right after the 6-byte header and the 16-byte directory records: with two
    // entries the first image lies at 6 + 32 = 38.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
    for (const EntryData& e : entries) {
        // Width and height have one byte each, so 256 is stored as 0, which the ICO format reads
        // as 256.
        w.u8(static_cast<unsigned>(e.width & 0xFF)).u8(static_cast<unsigned>(e.height & 0xFF)).u8(0).u8(0).u16(1).u16(0);
        w.u32(static_cast<std::uint32_t>(e.data.size())).u32(offset);
        offset += static_cast<std::uint32_t>(e.data.size());
    }
    // The data must follow in the order of the loop above, since the offsets were summed in that
    // order.
    for (const EntryData& e : entries) w.bytes(e.data);
    return w.take();
}

// A 2 x 2 entry: colour rows as given (bottom row first), then the AND mask
// with the bottom-left pixel (0, 1) transparent.
EntryData entry2x2(std::uint16_t bitCount, ByteVector colourRows, std::vector<QRgb> palette = {}) {
    // One bit per pixel, highest bit leftmost, each row padded to 4 bytes. 0x80 in the first row,
    // which is the bottom one, masks out its left pixel.
    const ByteVector mask = {0x80, 0, 0, 0, 0x00, 0, 0, 0};
    colourRows.insert(colourRows.end(), mask.begin(), mask.end());
    // The DIB height is 4 for a 2-pixel-high entry because it counts the colour rows and the mask
    // rows together.
    return {2, 2, packedDib({.width = 2, .height = 4, .bitCount = bitCount, .palette = palette, .pixels = colourRows})};
}

constexpr QRgb kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF, kClear = 0;

TEST(IconDecode, TheAndMaskAppliesAtEveryDepth) {
    struct Row {
        const char* name;
        EntryData entry;
        Pixels expected;
    };
    // Expected pixels are listed top row first, the reverse of the stored rows. In the 4-bit case
    // 0x12 is palette indices 1 and 2, red and green, at the bottom; the mask clears the red one,
    // leaving {kClear, kGreen} as the second expected row.
    const std::vector<Row> rows = {
        {"ICO: 4-bit", entry2x2(4, {0x12, 0, 0, 0, 0x33, 0, 0, 0}, {0xFF000000, kRed, kGreen, kBlue}),
         {{kBlue, kBlue}, {kClear, kGreen}}},
        // 24-bit rows padded to 8 bytes: bottom row red, green; top row blue, white.
        {"ICO: 24-bit", entry2x2(24, {0, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0}),
         {{kBlue, kWhite}, {kClear, kGreen}}},
        {"ICO: 32-bit without alpha is opaque", entry2x2(32, {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}),
         {{kBlue, kWhite}, {kClear, kGreen}}},
        {"ICO: 32-bit alpha kept, not premultiplied",
         entry2x2(32, {0, 0, 200, 0x80, 0, 0xFF, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x40}),
         {{kBlue, 0x40FFFFFF}, {kClear, kGreen}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto picture = decode(iconFile({row.entry}));
        ASSERT_TRUE(picture.ok()) << picture.error().message;
        EXPECT_EQ(picture->format(), Format::Icon);
        EXPECT_EQ(comparePixels(picture->image(), row.expected), "");
    }
}

// Makes a square entry of one opaque colour with nothing masked out. The palette branch fits 4 and
// 8 bits, the deeper one 24 and 32.
ByteVector solidEntry(int size, std::uint16_t bitCount, QRgb colour) {
    // Rows are rounded up to whole 32-bit words: 16 pixels at 4 bits are 64 bits, so 8 bytes, and
    // the mask row of 16 bits takes 4 bytes.
    const std::size_t stride = ((static_cast<std::size_t>(size) * bitCount + 31) / 32) * 4;
    const std::size_t maskStride = ((static_cast<std::size_t>(size) + 31) / 32) * 4;
    ByteVector pixels;
    std::vector<QRgb> palette;
    if (bitCount <= 8) {
        palette = {0xFF000000, colour};
        // Every pixel gets palette index 1; at 4 bits a byte holds two pixels, hence 0x11.
        const unsigned ones = bitCount == 4 ? 0x11 : 0x01;
        pixels.assign(stride * static_cast<std::size_t>(size), static_cast<std::uint8_t>(ones));
    } else {
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                pixels.push_back(static_cast<std::uint8_t>(qBlue(colour)));
                pixels.push_back(static_cast<std::uint8_t>(qGreen(colour)));
                pixels.push_back(static_cast<std::uint8_t>(qRed(colour)));
                // Alpha is written as 0xFF whatever the alpha in colour.
                if (bitCount == 32) pixels.push_back(0xFF);
            }
            pixels.resize(stride * static_cast<std::size_t>(y + 1), 0);
        }
    }
    // Zero mask bits keep the pixels visible.
    pixels.resize(pixels.size() + maskStride * static_cast<std::size_t>(size), 0);
    return packedDib({.width = size, .height = 2 * size, .bitCount = bitCount, .palette = palette, .pixels = pixels});
}

TEST(IconDecode, ShowsTheEntryClosestTo32x32AtTheDeepestColour) {
    // Each rival wins on one count only: the 16 and 48 pixel entries are deeper, and the green one
    // has the right size but 4 bits and comes first. Blue therefore shows that size is weighed
    // before depth, and depth before order.
    const ByteVector file = iconFile({{16, 16, solidEntry(16, 32, kRed)},
                                      {32, 32, solidEntry(32, 4, kGreen)},
                                      {32, 32, solidEntry(32, 24, kBlue)},
                                      {48, 48, solidEntry(48, 32, kWhite)}});
    auto picture = decode(file);
    ASSERT_TRUE(picture.ok()) << picture.error().message;
    EXPECT_EQ(picture->naturalSize(), QSize(32, 32));
    EXPECT_EQ(picture->depth(), 24);
    EXPECT_EQ(picture->image().pixel(5, 5), kBlue);
}

TEST(IconDecode, PngEntriesAreDecoded) {
    QImage source(32, 32, QImage::Format_ARGB32);
    source.fill(0x80FF8000);
    source.setPixel(3, 4, kBlue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(source.save(&buffer, "PNG"));
    const ByteVector pngBytes(png.begin(), png.end());
    auto picture = decode(iconFile({{16, 16, solidEntry(16, 4, kRed)}, {32, 32, pngBytes}}));
    ASSERT_TRUE(picture.ok()) << picture.error().message;
    EXPECT_EQ(picture->naturalSize(), QSize(32, 32));
    EXPECT_EQ(picture->depth(), 32);
    // Premultiplied by alpha 0x80, this colour would read 0x80804000 instead.
    EXPECT_EQ(picture->image().pixel(0, 0), 0x80FF8000u);  // not premultiplied
    EXPECT_EQ(picture->image().pixel(3, 4), kBlue);
}

TEST(IconDecode, BrokenIconsFail) {
    struct Row {
        const char* name;
        ByteVector bytes;
    };
    ByteVector truncatedDirectory = iconFile({{16, 16, solidEntry(16, 4, kRed)}});
    // Leaves the 6-byte header, which still announces one entry, and 6 of that entry's 16 bytes.
    truncatedDirectory.resize(12);
    ByteVector outside = iconFile({{16, 16, solidEntry(16, 4, kRed)}});
    // The offset field of the first record is bytes 18 to 21, little-endian; byte 21 stays 0, so
    // the offset becomes 0x00FFFFFF.
    outside[18] = 0xFF, outside[19] = 0xFF, outside[20] = 0xFF;  // image offset far past the end
    ByteVector noMask = iconFile({{16, 16, solidEntry(16, 8, kRed)}});
    // The mask takes 16 rows of 4 bytes, 64 in all, so cutting 40 leaves the colour rows whole and
    // the mask incomplete.
    noMask.resize(noMask.size() - 40);
    const std::vector<Row> rows = {
        {"directory cut inside its entries", truncatedDirectory},
        {"entry offset outside the file", outside},
        {"8-bit entry without its AND mask", noMask},
        {"entry that is neither DIB nor PNG", iconFile({{16, 16, ByteVector(64, 0x55)}})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto picture = decode(row.bytes);
        ASSERT_FALSE(picture.ok());
        EXPECT_NE(picture.error().message.find("ICO: "), std::string::npos) << picture.error().message;
    }
}

// A typical application icon: its largest entries first, the one shown
// (32 x 32) last, past what a file's first read takes in.
ByteVector largeFirstIcon() {
    return iconFile({{0, 0, solidEntry(256, 32, kRed)}, {48, 48, solidEntry(48, 32, kWhite)}, {32, 32, solidEntry(32, 24, kBlue)}});
}

TEST(IconDecode, AnIconAsksForItsDirectoryTheHeadOfEachEntryAndTheEntryShown) {
    const ByteVector file = largeFirstIcon();
    std::vector<bool> asked(file.size(), false);
    const icon::Need need = [&](std::size_t offset, std::size_t length) {
        // The whole file is in memory already, so the callback merely records the request, clipped
        // to the file's end, and reports success.
        for (std::size_t i = offset; i < std::min(file.size(), offset + length); ++i) asked[i] = true;
        return true;
    };
    auto entries = icon::readDirectory(file);
    ASSERT_TRUE(entries.ok()) << entries.error().message;
    ASSERT_EQ(entries->size(), 3u);
    auto decoded = icon::decode(file, dib::kMaxPixels * 4, need);
    ASSERT_TRUE(decoded.ok()) << decoded.error().message;
    EXPECT_EQ(decoded->image.pixel(5, 5), kBlue);
    const icon::Entry& shown = (*entries)[2];
    const std::size_t askedBytes = static_cast<std::size_t>(std::count(asked.begin(), asked.end(), true));
    // The shown entry is the last in the file, so its bytes run from its offset to the end.
    EXPECT_TRUE(std::all_of(asked.begin() + static_cast<std::ptrdiff_t>(shown.offset), asked.end(), [](bool a) { return a; }));
    // The allowance is the header, three records, 256 bytes for the head of each of the two other
    // entries, and the shown entry in full.
    EXPECT_LE(askedBytes, 6 + 3 * 16 + 2 * 256 + shown.length) << "asked for more than the heads and the entry shown";

    // Bytes that never come fail the decode, wherever they are missing.
    for (const std::size_t missing : {std::size_t{2}, std::size_t{30}, (*entries)[1].offset + 10, shown.offset + shown.length - 1}) {
        SCOPED_TRACE("byte " + std::to_string(missing) + " never comes");
        // Refuses just those requests whose range contains the missing byte.
        const icon::Need cut = [&](std::size_t offset, std::size_t length) { return missing < offset || missing >= offset + length; };
        auto failed = icon::decode(file, dib::kMaxPixels * 4, cut);
        ASSERT_FALSE(failed.ok());
        EXPECT_NE(failed.error().message.find("the bytes could not be read"), std::string::npos) << failed.error().message;
    }
}

TEST(IconDecode, IconsFromFilesAreTheSameAsFromTheirBytes) {
    // The first read of a file takes in its first FileBytes::kFirstRead
    // bytes; the entry shown lies inside them, across their end, or past it.
    QTemporaryDir dir;
    const std::size_t first = FileBytes::kFirstRead;
    const ByteVector small = iconFile({{16, 16, solidEntry(16, 4, kRed)}, {32, 32, solidEntry(32, 8, kGreen)}});
    const ByteVector across = iconFile({{16, 16, solidEntry(16, 32, kRed)}, {32, 32, solidEntry(32, 32, kGreen)}});
    const ByteVector past = largeFirstIcon();
    enum Place { Inside, Across, Past };
    struct Row {
        const char* name;
        // A reference, so the icons must outlive the rows; they are locals of the test.
        const ByteVector& bytes;
        Place place;
    };
    for (const Row& row : {Row{"inside the first read", small, Inside}, Row{"across its end", across, Across},
                           Row{"past it", past, Past}}) {
        SCOPED_TRACE(row.name);
        auto entries = icon::readDirectory(row.bytes);
        ASSERT_TRUE(entries.ok());
        const icon::Entry& shown = (*entries)[icon::bestEntry(*entries)];
        // An entry ending exactly at the first read's end counts as inside.
        const Place place = shown.offset + shown.length <= first ? Inside : shown.offset < first ? Across : Past;
        // Guards the test itself: should kFirstRead or the entry sizes change, a row could
        // silently stop covering its case.
        EXPECT_EQ(place, row.place) << "the entry shown is not where the row means it to be";
        const std::string path = dir.filePath(QString::fromLatin1(row.name)).toStdString() + ".ico";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before loadFile opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(row.bytes.data()), static_cast<std::streamsize>(row.bytes.size()));
        auto fromFile = loadFile(path);
        auto fromBytes = decode(row.bytes);
        ASSERT_TRUE(fromFile.ok()) << fromFile.error().message;
        ASSERT_TRUE(fromBytes.ok());
        EXPECT_EQ(fromFile->format(), Format::Icon);
        EXPECT_EQ(fromFile->depth(), fromBytes->depth());
        EXPECT_EQ(fromFile->image(), fromBytes->image());
    }
}

}  // namespace
}  // namespace kestrelle::picture
