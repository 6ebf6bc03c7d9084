// SPDX-License-Identifier: GPL-3.0-or-later
// The DIB parser on small bitmaps built here, for the cases the shared
// corpus does not have or does not isolate.
#include "platform/picture/dib.h"
#include "platform/picture/picture.h"
#include "tests/picture/fixtures.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <climits>
#include <functional>
#include <thread>

namespace kestrelle::picture {
namespace {

using testing::bitmapFile;
using testing::ByteVector;
using testing::comparePixels;
using testing::DibSpec;
using testing::packedDib;
using testing::Pixels;

// QRgb holds alpha, red, green and blue from the high byte down. kClear has colour 0 as well as
// alpha 0, so it stands for pixels that no file data has set.
constexpr QRgb kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF,
               kBlack = 0xFF000000, kGray = 0xFF808080, kClear = 0x00000000;

// One bitmap and what it must decode to. The bytes come from a function, so each test builds them
// inside its own loop. The expected pixels are listed from the top row down, which is the reverse
// of a bottom-up file's order. Cases that are compared with another decode leave them empty.
struct GoodCase {
    const char* name;
    std::function<ByteVector()> bytes;
    Pixels expected;
    int depth;
};

// Three tests share these rows: the pixel test, the opacity test and the test of bytes that arrive
// on demand. A new row therefore also has to carry a correct opaque flag and has to fail when its
// last byte is missing.
std::vector<GoodCase> goodCases() {
    // Pixels are stored blue, green, red, so 00 00 FF is red. Three pixels take 9 bytes, and three
    // zero bytes pad the row to a multiple of four.
    const ByteVector rgb24Rows = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0, 0, 0,   // first row in the file
                                  0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80, 0x80, 0x80, 0, 0, 0};  // second row
    // The first two functions copy rgb24Rows because they are called after this local is gone. In
    // the 5-5-5 row, 0x7FFF is white and 0x0010 is blue 16 of 31, which scales to 16 * 255 / 31 =
    // 131.6 and rounds to 132.
    return {
        {"BMP: 24-bit, odd width, bottom-up rows",
         [=] { return bitmapFile({.width = 3, .height = 2, .bitCount = 24, .pixels = rgb24Rows}); },
         {{kWhite, kBlack, kGray}, {kRed, kGreen, kBlue}}, 24},
        {"BMP: 24-bit top-down (negative height)",
         [=] { return bitmapFile({.width = 3, .height = -2, .bitCount = 24, .pixels = rgb24Rows}); },
         {{kRed, kGreen, kBlue}, {kWhite, kBlack, kGray}}, 24},
        {"BMP: 16-bit 5-5-5 scaled to full range",
         [] { return bitmapFile({.width = 2, .height = 1, .bitCount = 16, .pixels = {0xFF, 0x7F, 0x10, 0x00}}); },
         {{kWhite, qRgb(0, 0, 132)}}, 16},
        {"BMP: 16-bit 5-6-5 bit fields",
         [] {
             // The third pixel is 0x0841: red 1 of 31, green 2 of 63, blue 1 of 31. Each scales to
             // about 8.1 or 8.2, hence (8, 8, 8). Treating green as five bits would give a
             // different value. The last two bytes are row padding.
             return bitmapFile({.width = 3, .height = 1, .bitCount = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F},
                                .pixels = {0x00, 0xF8, 0xE0, 0x07, 0x41, 0x08, 0, 0}});
         },
         {{kRed, kGreen, qRgb(8, 8, 8)}}, 16},
        {"BMP: 32-bit 10-10-10 bit fields wider than a byte",
         [] {
             // The little-endian pixel is 0x3FF80000. Red is 1023 of 1023, green is 512 of 1023,
             // which scales to 127.6 and rounds to 128, and blue is 0.
             return bitmapFile({.width = 1, .height = 1, .bitCount = 32, .compression = 3,
                                .masks = {0x3FF00000, 0x000FFC00, 0x000003FF}, .pixels = {0x00, 0x00, 0xF8, 0x3F}});
         },
         {{qRgb(255, 128, 0)}}, 32},
        {"BMP: 52-byte header carries its masks",
         [] {
             // These masks put red in the lowest byte, the opposite of the usual order, so a
             // decoder that ignored them would swap red and blue.
             return bitmapFile({.width = 1, .height = 1, .bitCount = 32, .compression = 3, .headerSize = 52,
                                .masks = {0x000000FF, 0x0000FF00, 0x00FF0000}, .pixels = {0x11, 0x22, 0x33, 0x00}});
         },
         {{qRgb(0x11, 0x22, 0x33)}}, 32},
        {"BMP: 2-bit palette",
         [] {
             // The leftmost pixel sits in the highest bits: 0x1B is 00 01 10 11, giving entries 0
             // to 3, and the top two bits of 0x40 give entry 1 for the fifth pixel.
             return bitmapFile({.width = 5, .height = 1, .bitCount = 2, .palette = {kBlack, kRed, kGreen, kBlue},
                                .pixels = {0x1B, 0x40, 0, 0}});
         },
         {{kBlack, kRed, kGreen, kBlue, kRed}}, 2},
        {"BMP: OS/2 core header with a 3-byte palette",
         [] {
             // 0xA0 starts with the bits 1, 0, 1, so the three pixels are white, black, white. The
             // other bits and bytes are padding.
             return bitmapFile({.width = 3, .height = 1, .bitCount = 1, .headerSize = 12, .palette = {kBlack, kWhite},
                                .pixels = {0xA0, 0, 0, 0}});
         },
         {{kWhite, kBlack, kWhite}}, 1},
        {"BMP: index past the palette shows black",
         [] { return bitmapFile({.width = 2, .height = 1, .bitCount = 8, .palette = {kRed, kBlue}, .pixels = {1, 5, 0, 0}}); },
         {{kBlue, kBlack}}, 8},
        {"BMP: RLE8 run past the right edge is clipped, not wrapped",
         [] {
             // The run of five red pixels meets a row of three, so two are dropped. After the
             // end-of-line pair 0, 0 comes a literal group of three blue pixels with one pad byte,
             // then the end pair 0, 1. The stream starts at the bottom, so red is the lower row.
             return bitmapFile({.width = 3, .height = 2, .bitCount = 8, .compression = 1, .palette = {kBlack, kRed, kBlue},
                                .pixels = {5, 1, 0, 0, 0, 3, 2, 2, 2, 0, 0, 1}});
         },
         {{kBlue, kBlue, kBlue}, {kRed, kRed, kRed}}, 8},
        {"BMP: RLE8 literal group past the right edge is clipped",
         [] {
             // The literal group holds three pixels for a row of two. The third is not drawn, but
             // its byte and the pad byte still have to be consumed, or the end-of-line pair after
             // them would be read out of step.
             return bitmapFile({.width = 2, .height = 2, .bitCount = 8, .compression = 1, .palette = {kBlack, kRed, kBlue},
                                .pixels = {0, 3, 1, 1, 1, 0, 0, 0, 2, 2, 0, 1}});
         },
         {{kBlue, kBlue}, {kRed, kRed}}, 8},
        {"BMP: RLE4 with a delta leaves skipped pixels transparent",
         [] {
             // 0x12 gives red then blue in the bottom row and leaves the position at column 2. The
             // delta 0, 2, 1, 1 moves one right and one up, so the single red pixel lands in
             // column 3 of the top row. The five pixels passed over stay kClear.
             return bitmapFile({.width = 4, .height = 2, .bitCount = 4, .compression = 2, .palette = {kBlack, kRed, kBlue},
                                .pixels = {2, 0x12, 0, 2, 1, 1, 1, 0x10, 0, 1}});
         },
         {{kClear, kClear, kClear, kRed}, {kRed, kBlue, kClear, kClear}}, 4},
        {"BMP: 32-bit bit fields whose alpha is 0 everywhere show opaque",
         [] {
             // The fourth mask declares an alpha channel, yet both pixels have 0 there. Taken
             // literally the picture would be invisible, so the alpha is ignored and both colours
             // come out opaque.
             return bitmapFile({.width = 2, .height = 1, .bitCount = 32, .compression = 3, .headerSize = 56,
                                .masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
                                .pixels = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00}});
         },
         {{kRed, kBlue}}, 32},
        {"BMP: 16-bit A1R5G5B5 whose alpha bit is 0 everywhere shows opaque",
         [] {
             // The pixels are 0x7C00 and 0x001F, both without the 0x8000 bit. The all-zero rule
             // has to hold for a one-bit alpha mask as it does for an eight-bit one.
             return bitmapFile({.width = 2, .height = 1, .bitCount = 16, .compression = 3, .headerSize = 56,
                                .masks = {0x7C00, 0x03E0, 0x001F, 0x8000}, .pixels = {0x00, 0x7C, 0x1F, 0x00}});
         },
         {{kRed, kBlue}}, 16},
        {"BMP: 32-bit alpha that varies is kept",
         [] {
             // One pixel with alpha 0x80 is enough to make the channel count for the whole
             // picture, so the second pixel keeps its alpha of 0. This is the counterpart of the
             // all-zero case.
             return bitmapFile({.width = 2, .height = 1, .bitCount = 32, .compression = 3, .headerSize = 56,
                                .masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
                                .pixels = {0x00, 0x00, 0xFF, 0x80, 0xFF, 0x00, 0x00, 0x00}});
         },
         {{0x80FF0000, 0x000000FF}}, 32},
        {"BMP: 16-bit A4R4G4B4 alpha that varies is kept",
         [] {
             // 0xFF00 is alpha 15 and red 15, which scale to 255 each, giving opaque red. 0x000F
             // is blue 15 with alpha 0, and it stays transparent because the alpha differs between
             // the pixels.
             return bitmapFile({.width = 2, .height = 1, .bitCount = 16, .compression = 3, .headerSize = 56,
                                .masks = {0x0F00, 0x00F0, 0x000F, 0xF000}, .pixels = {0x00, 0xFF, 0x0F, 0x00}});
         },
         {{kRed, 0x000000FF}}, 16},
        {"DIB: headerless 8-bit, told by content",
         [] { return packedDib({.width = 2, .height = 1, .bitCount = 8, .palette = {kRed, kBlue}, .pixels = {1, 0, 0, 0}}); },
         {{kBlue, kRed}}, 8},
    };
}

// These rows go through the general decode(), which is given no hint whether the bytes are a
// bitmap file or a packed DIB and has to tell from the content.
TEST(DibDecode, GoodBitmapsGiveTheirPixels) {
    for (const GoodCase& row : goodCases()) {
        SCOPED_TRACE(row.name);
        const ByteVector bytes = row.bytes();
        auto picture = decode(bytes);
        ASSERT_TRUE(picture.ok()) << picture.error().message;
        EXPECT_EQ(picture->format(), Format::Bitmap);
        EXPECT_EQ(picture->depth(), row.depth);
        // The image has the same format for every source depth in the table; the file's own bit
        // count survives only in depth().
        EXPECT_EQ(picture->image().format(), QImage::Format_ARGB32);
        EXPECT_EQ(comparePixels(picture->image(), row.expected), "");
    }
}

// One faulty bitmap and the words its error has to contain. Matching the words shows that the
// decoder stopped at the intended fault and not at some other one.
struct BadCase {
    const char* name;
    std::function<ByteVector()> bytes;
    const char* message;  // part of the error text
};

// Overwrites the pixel offset field, bytes 10 to 13 of the file header, lowest byte first:
// 0xFFFFFFF0 is stored as F0 FF FF FF. The vector must already hold at least 14 bytes.
ByteVector withOffset(ByteVector file, std::uint32_t offset) {
    for (int i = 0; i < 4; ++i) file[10 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(offset >> (8 * i));
    return file;
}

// Several rows carry no pixel data at all but expect a complaint about the header, so they also
// fix the order of checks: header values are judged before missing pixels are reported. INT32_MIN
// is listed because its negation does not fit in 32 bits, so it cannot simply be flipped into a
// top-down height.
std::vector<BadCase> badCases() {
    return {
        {"truncated pixel data",
         [] { return bitmapFile({.width = 4, .height = 4, .bitCount = 24, .pixels = ByteVector(10, 0)}); }, "truncated"},
        {"two planes", [] { return bitmapFile({.width = 1, .height = 1, .planes = 2, .pixels = ByteVector(4, 0)}); }, "planes 2"},
        {"7 bits per pixel", [] { return bitmapFile({.width = 1, .height = 1, .bitCount = 7, .pixels = ByteVector(4, 0)}); },
         "7 bits per pixel"},
        {"width 0", [] { return bitmapFile({.width = 0, .height = 1}); }, "width 0"},
        {"height 0", [] { return bitmapFile({.width = 1, .height = 0}); }, "height 0"},
        {"70000 x 70000 claimed by a tiny file", [] { return bitmapFile({.width = 70000, .height = 70000, .bitCount = 24}); },
         "size limit"},
        {"height INT32_MIN", [] { return bitmapFile({.width = 1, .height = INT32_MIN, .bitCount = 24}); }, "height"},
        {"palette of two billion colours",
         [] { return bitmapFile({.width = 1, .height = 1, .bitCount = 8, .clrUsed = 0x7FFFFFFF, .pixels = ByteVector(4, 0)}); },
         "palette of 2147483647"},
        {"pixel offset far past the end",
         [] { return withOffset(bitmapFile({.width = 1, .height = 1, .pixels = ByteVector(4, 0)}), 0xFFFFFFF0); },
         "outside the file"},
        {"bit-field mask with a hole",
         [] {
             // The blue mask 0x0015 is 10101 in binary, with gaps at bits 1 and 3, so its bits do
             // not form one number that could be shifted and scaled.
             return bitmapFile({.width = 1, .height = 1, .bitCount = 16, .compression = 3, .masks = {0x7C00, 0x03E0, 0x0015},
                                .pixels = ByteVector(4, 0)});
         },
         "not contiguous"},
        {"top-down RLE8",
         [] { return bitmapFile({.width = 1, .height = -1, .bitCount = 8, .compression = 1, .palette = {kRed}, .pixels = {0, 1}}); },
         "top-down RLE"},
        {"RLE8 at 4 bits per pixel",
         [] { return bitmapFile({.width = 1, .height = 1, .bitCount = 4, .compression = 1, .palette = {kRed}, .pixels = {0, 1}}); },
         "RLE8 with 4"},
        {"info header of 66 bytes", [] { return bitmapFile({.width = 1, .height = 1, .headerSize = 66}); }, "header size 66"},
        {"info header cut short",
         [] {
             // Thirty bytes leave the 14-byte file header whole and only 16 bytes of the info
             // header after it.
             ByteVector b = bitmapFile({.width = 1, .height = 1, .pixels = ByteVector(4, 0)});
             b.resize(30);
             return b;
         },
         "info header truncated"},
        {"RLE8 stream far too short for the picture it claims",
         [] { return bitmapFile({.width = 4096, .height = 2048, .bitCount = 8, .compression = 1, .palette = {kRed}, .pixels = {0, 0, 0, 1}}); },
         "RLE data of 4 bytes cannot fill 4096 x 2048"},
        {"wider than an image can be",
         [] { return bitmapFile({.width = dib::kMaxWidth + 1, .height = 1, .bitCount = 1, .pixels = ByteVector(8, 0)}); },
         "more than the widest picture"},
        {"unknown compression",
         [] { return bitmapFile({.width = 1, .height = 1, .compression = 9, .pixels = ByteVector(4, 0)}); }, "compression 9"},
    };
}

// The good cases are bitmap files and packed DIBs.
dib::Mode modeOf(const ByteVector& bytes) {
    // The size is tested first so that a shorter vector is not indexed. A packed DIB begins with
    // its header size, and none of the sizes used in these cases has the bytes of 'BM' at the
    // front.
    return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M' ? dib::Mode::File : dib::Mode::Packed;
}

// A picture the decoder calls opaque has no pixel that is not (a surface
// would show its colour where the picture is transparent), and the plain
// kinds, whose every pixel comes from a colour table or three bytes, and an
// RLE stream that sets every pixel, are called so.
TEST(DibDecode, APictureCalledOpaqueIsAndThePlainKindsAre) {
    // Works on a copy of the shared table, so the extra row below is seen by this test alone.
    std::vector<GoodCase> cases = goodCases();
    cases.push_back({"BMP: RLE8 setting every pixel",
                     [] {
                         // Four blue pixels fill the bottom row, then two red and two blue fill
                         // the top one, with no delta or early line end to leave a gap. The
                         // expected pixels describe the picture for the reader, as the loop below
                         // looks at alpha only.
                         return bitmapFile({.width = 4, .height = 2, .bitCount = 8, .compression = 1, .palette = {kRed, kBlue},
                                            .pixels = {4, 1, 0, 0, 2, 0, 2, 1, 0, 1}});
                     },
                     {{kRed, kRed, kBlue, kBlue}, {kBlue, kBlue, kBlue, kBlue}}, 8});
    for (const GoodCase& row : cases) {
        SCOPED_TRACE(row.name);
        const ByteVector bytes = row.bytes();
        // Calls the DIB decoder directly because its result carries the opaque flag. It is told
        // the mode here, where decode() works it out.
        auto d = dib::decode(bytes, {.mode = modeOf(bytes)});
        ASSERT_TRUE(d.ok()) << d.error().message;
        bool everyPixelOpaque = true;
        for (int y = 0; y < d->image.height(); ++y)
            for (int x = 0; x < d->image.width(); ++x) everyPixelOpaque = everyPixelOpaque && qAlpha(d->image.pixel(x, y)) == 255;
        // Together the two checks demand that the flag equals what the pixels show, and they are
        // split so that a failure says which way it is wrong. The second applies to every row, so
        // any new case with fully opaque pixels has to be flagged too.
        EXPECT_TRUE(!d->opaque || everyPixelOpaque) << "called opaque, but not";
        EXPECT_TRUE(d->opaque || !everyPixelOpaque) << "opaque, but not called so";
    }
}

TEST(DibDecode, BadBitmapsFailWithTheFault) {
    for (const BadCase& row : badCases()) {
        SCOPED_TRACE(row.name);
        const ByteVector bytes = row.bytes();
        auto picture = decode(bytes);
        // Has to stop the test on failure, because the lines below read the error, which a
        // successful result does not have.
        ASSERT_FALSE(picture.ok());
        EXPECT_NE(picture.error().message.find("BMP: "), std::string::npos) << picture.error().message;
        EXPECT_NE(picture.error().message.find(row.message), std::string::npos) << picture.error().message;
    }
}

TEST(DibDecode, EveryTruncationOfAGoodFileFails) {
    // Cutting a good file anywhere must give an error, never a read past the end.
    const ByteVector file = bitmapFile({.width = 5, .height = 3, .bitCount = 4, .palette = {kRed, kBlue}, .pixels = ByteVector(12, 0x10)});
    // The whole file has to decode first, or the failures below would prove nothing about the
    // cuts. Five 4-bit pixels take 3 bytes padded to 4, so three rows are exactly the 12 bytes
    // given.
    ASSERT_TRUE(decode(file).ok());
    // Runs from the empty input up to one byte short. That last cut removes only a padding byte,
    // and it still has to count as truncation.
    for (std::size_t n = 0; n < file.size(); ++n) {
        SCOPED_TRACE("cut to " + std::to_string(n) + " bytes");
        EXPECT_FALSE(decode(std::span(file).first(n)).ok());
    }
}

// Runs `work` on a thread allowed only the first processor this one may use,
// or, with `one` false, every processor this one may use.
void onProcessors(bool one, const std::function<void()>& work) {
    // The affinity is changed on a new thread, so the caller's own stays as it was. On Linux,
    // threads started by `work` inherit it, which keeps a helper thread on the same processor. The
    // join makes the call synchronous, so `work` may capture the caller's locals by reference.
    std::thread([&] {
        cpu_set_t set;
        ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
        if (one) {
            // The lowest permitted processor has to be found before the set is cleared. Processor
            // 0 cannot be assumed, since the process may itself be restricted to others.
            int first = 0;
            while (!CPU_ISSET(first, &set)) ++first;
            CPU_ZERO(&set);
            CPU_SET(first, &set);
            ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
        }
        work();
    }).join();
}

// A large picture is decoded into memory of its own while a thread of its
// own faults the pages in from the other end (on one processor, before the
// decode): the pixels come out as they do on QImage's heap, whichever end
// the rows start from, and pixels an RLE stream skips are clear (fresh
// pages are zero; pages that held anything would show it). A decode that
// fails halfway lets the memory go while the thread may still be at work.
TEST(DibDecode, ALargePictureInMemoryOfItsOwnDecodesAsOnTheHeap) {
    constexpr int w = 2048, h = 1536;  // 12 MiB decoded: a mapping of its own
    // A row is 2048 * 3 = 6144 bytes, already a multiple of four, so the rows need no padding.
    ByteVector rows(std::size_t{w} * 3 * h);
    // 6144 * 13 is a multiple of 256, so the first term alone would make all rows identical.
    // Adding the row number makes neighbouring rows differ, and a row put one place off shows up.
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint8_t>(i * 13 + i / 6144);
    // Runs of red at the bottom left and near the top, the rest skipped.
    const ByteVector rle = {4, 1, 0, 2, 200, 255, 0, 2, 200, 255, 0, 2, 0, 255, 0, 2, 0, 255, 0, 2, 0, 200, 7, 1, 0, 1};
    struct Row {
        const char* name;
        ByteVector bytes;
    };
    // The bottom-up picture has to stay first, as the halfway test below uses pictures[0]. In the
    // RLE stream the deltas add up to 400 columns and 4 * 255 + 200 = 1220 rows, so after four
    // pixels at the bottom left the next seven start at column 404, 1220 rows up.
    const Row pictures[] = {
        {"24-bit, bottom-up", bitmapFile({.width = w, .height = h, .bitCount = 24, .pixels = rows})},
        {"24-bit, top-down", bitmapFile({.width = w, .height = -h, .bitCount = 24, .pixels = rows})},
        {"RLE8 that skips most pixels",
         bitmapFile({.width = w, .height = h, .bitCount = 8, .compression = 1, .palette = {kBlack, kRed}, .pixels = rle})},
    };
    for (const bool one : {true, false}) {
        for (const Row& row : pictures) {
            SCOPED_TRACE(std::string(row.name) + (one ? ", one processor" : ", every processor"));
            onProcessors(one, [&] {
                // The decode with ownMapping off is the reference; the second leaves the option at
                // its default and has to give an equal image.
                const auto heap = dib::decode(row.bytes, {.ownMapping = false});
                const auto own = dib::decode(row.bytes);
                ASSERT_TRUE(heap.ok() && own.ok());
                EXPECT_TRUE(own->image == heap->image);
            });
        }
        SCOPED_TRACE(one ? "stops halfway, one processor" : "stops halfway, every processor");
        onProcessors(one, [&] {
            const ByteVector& file = pictures[0].bytes;
            // `need` is told how far the decoder wants to read and answers how many bytes there
            // are. Capping the answer at half the file stops the decode after about 4.7 of 9.4 MB
            // of rows, when the picture's memory is already in use.
            const auto stopped = dib::decode(file, {.need = [&](std::size_t end) { return std::min(end, file.size() / 2); }});
            ASSERT_FALSE(stopped.ok());
            EXPECT_NE(stopped.error().message.find("the bytes could not be read"), std::string::npos) << stopped.error().message;
        });
    }
}

TEST(DibDecode, InfoStageAllocatesNothingAndReportsTheHeader) {
    const ByteVector file = bitmapFile({.width = 70000, .height = 3000, .bitCount = 24});
    // The file ends after its headers, so this passes only if readInfo judges the header without
    // asking for the 630 MB of pixels it implies. The full decode of the same bytes has to fail.
    auto info = dib::readInfo(file);
    ASSERT_TRUE(info.ok()) << info.error().message;  // 210 megapixels: within the limit; the pixels are missing
    EXPECT_EQ(info->width, 70000);
    EXPECT_EQ(info->height, 3000);
    EXPECT_FALSE(dib::decode(file).ok());
}

TEST(DibDecode, APictureLargerThanTheMemoryAllowsIsRefusedBeforeItIsAllocated) {
    struct Row {
        const char* name;
        ByteVector bytes;
        bool fits;
    };
    const Limits limits{.maxImageBytes = 400};  // 100 pixels
    // A decoded pixel takes 4 bytes, so 10 x 10 needs exactly 400 and must still pass, while 11 x
    // 10 needs 440 and must not. The rows cover uncompressed, RLE and headerless input, so the
    // limit has to hold on each of those paths. The 24-bit rows are padded: 30 bytes to 32 and 33
    // to 36.
    const std::vector<Row> rows = {
        {"24-bit of 100 pixels", bitmapFile({.width = 10, .height = 10, .bitCount = 24, .pixels = ByteVector(320, 0)}), true},
        {"24-bit of 110 pixels", bitmapFile({.width = 11, .height = 10, .bitCount = 24, .pixels = ByteVector(360, 0)}), false},
        {"RLE8 of 110 pixels", bitmapFile({.width = 11, .height = 10, .bitCount = 8, .compression = 1, .palette = {kRed},
                                           .pixels = {11, 0, 0, 1}}), false},
        {"headerless DIB of 110 pixels", packedDib({.width = 11, .height = 10, .bitCount = 24, .pixels = ByteVector(360, 0)}), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto picture = decode(row.bytes, limits);
        EXPECT_EQ(picture.ok(), row.fits);
        // EXPECT_EQ lets the test go on after a mismatch, so the error is read only when there is
        // one.
        if (!row.fits && !picture.ok()) {
            // The message gives the limit in whole megabytes, so 400 bytes appears as 1 MB.
            EXPECT_NE(picture.error().message.find("more than the 1 MB memory allows"), std::string::npos) << picture.error().message;
        }
    }
}

TEST(DibDecode, ALargeBitmapHandsBackItsRowsInOrderAndDecodesTheSame) {
    // 1000 x 3000 at 24 bits: 9 MB of rows, handed back in steps.
    ByteVector rows(3000u * 3000u);
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint8_t>(i * 7 + i / 3000);
    const ByteVector file = bitmapFile({.width = 1000, .height = 3000, .bitCount = 24, .pixels = rows});
    // Relies on bitmapFile placing the pixels last, with nothing after them.
    const std::size_t pixelOffset = file.size() - rows.size();
    std::vector<std::pair<std::size_t, std::size_t>> handedBack;
    // `consumed` reports each range of the input that the decoder has finished with. The images
    // are compared afterwards to show that reporting does not change the result.
    auto withRelease = dib::decode(file, {.consumed = [&](std::size_t offset, std::size_t length) { handedBack.emplace_back(offset, length); }});
    auto plain = dib::decode(file);
    ASSERT_TRUE(withRelease.ok() && plain.ok());
    EXPECT_EQ(withRelease->image, plain->image);
    ASSERT_GE(handedBack.size(), 2u);
    std::size_t next = 0;  // the headers go with the first rows
    // The first range starts at 0 and must reach past the headers, so they are not handed back as
    // a range of their own.
    ASSERT_GT(handedBack.front().second, pixelOffset);
    // Each range has to begin where the one before ended. A gap would leave bytes that are never
    // handed back, and an overlap would hand some back twice.
    for (const auto& [offset, length] : handedBack) {
        EXPECT_EQ(offset, next) << "ranges out of order or overlapping";
        next = offset + length;
    }
    EXPECT_LE(next, file.size());
    // The end of the file need not be reported, but less than 4 MiB may be left over. Of about 9
    // MB, at least some 4.8 MB must therefore have been handed back.
    EXPECT_GT(next, file.size() - (4u << 20)) << "most of the rows were never handed back";
}

// Bytes that arrive as the decoder asks for them (a file read while it is
// decoded): where the decoder reads anything before asking for it, it finds
// 0xA5 there instead and the picture comes out different; where the bytes
// stop coming, the decode fails however far it has got.
TEST(DibDecode, BytesThatArriveAsAskedForDecodeTheSameAndTheirEndFails) {
    // The rows added here have no expected pixels because the reference is a decode of the
    // complete file. They are larger than the shared ones, so the bytes have more chance to be
    // asked for in several steps.
    std::vector<GoodCase> cases = goodCases();
    ByteVector largeRows(3000u * 1500u);
    for (std::size_t i = 0; i < largeRows.size(); ++i) largeRows[i] = static_cast<std::uint8_t>(i * 11 + i / 997);
    cases.push_back({"BMP: 24-bit, 4.5 MB of rows", [&] { return bitmapFile({.width = 1000, .height = 1500, .pixels = largeRows}); }, {}, 24});
    cases.push_back({"BMP: 8-bit, large palette before the rows",
                     [] {
                         // The red value differs in each of the 256 entries, so no two are alike.
                         // An entry read before its bytes arrived would change the picture.
                         std::vector<QRgb> palette(256);
                         for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = qRgb(int(i), 255 - int(i), int(i) / 2);
                         ByteVector rows(256u * 64u);
                         // 37 is odd, so the 256 pixels of a row use every palette index exactly
                         // once and no palette entry goes unchecked.
                         for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint8_t>(i * 37);
                         return bitmapFile({.width = 256, .height = 64, .bitCount = 8, .palette = palette, .pixels = rows});
                     },
                     {}, 8});
    cases.push_back({"BMP: RLE8, 20 KB of runs",
                     [] {
                         // Each row is 100 pairs of five pixels, 500 in all, plus an end-of-line
                         // pair: 202 bytes. A hundred rows and the end pair make 20202 bytes.
                         // Adding y shifts the colours by one run per row, so adjacent rows
                         // differ.
                         ByteVector runs;
                         for (int y = 0; y < 100; ++y) {
                             for (int x = 0; x < 100; ++x) runs.insert(runs.end(), {5, static_cast<std::uint8_t>((x + y) % 4)});
                             runs.insert(runs.end(), {0, 0});
                         }
                         runs.insert(runs.end(), {0, 1});
                         return bitmapFile({.width = 500, .height = 100, .bitCount = 8, .compression = 1,
                                            .palette = {kRed, kGreen, kBlue, kWhite}, .pixels = runs});
                     },
                     {}, 8});
    for (const GoodCase& row : cases) {
        SCOPED_TRACE(row.name);
        const ByteVector file = row.bytes();
        const dib::Mode mode = modeOf(file);
        auto whole = dib::decode(file, {.mode = mode});
        ASSERT_TRUE(whole.ok()) << whole.error().message;

        // Allocated at full size from the start, because the decoder holds a view of this buffer
        // while `need` writes into it.
        ByteVector arriving(file.size(), 0xA5);
        std::size_t arrived = 0;
        auto asked = dib::decode(arriving, {.mode = mode, .need = [&](std::size_t end) {
                                                // A request may reach past the end of the file, so
                                                // it is clamped before copying.
                                                end = std::min(end, file.size());
                                                if (end > arrived) std::copy(file.begin() + std::ptrdiff_t(arrived), file.begin() + std::ptrdiff_t(end), arriving.begin() + std::ptrdiff_t(arrived));
                                                // A later request may be for less than has already
                                                // come. Taking the larger value keeps the count from
                                                // going back, so bytes already delivered stay
                                                // counted.
                                                arrived = std::max(arrived, end);
                                                return arrived;
                                            }});
        ASSERT_TRUE(asked.ok()) << asked.error().message;
        EXPECT_EQ(asked->image, whole->image);

        // Bytes that stop coming half-way, and at the very end.
        for (const std::size_t stop : {file.size() / 2, file.size() - 1}) {
            // The buffer is complete here, so only the count returned by `need` can cause the
            // failure. Stopping one byte short means that each case, RLE streams included, has to
            // ask for its very last byte.
            auto cut = dib::decode(file, {.mode = mode, .need = [&](std::size_t end) { return std::min(end, stop); }});
            EXPECT_FALSE(cut.ok()) << "stopped at " << stop;
        }
    }
}

TEST(DibDecode, NotAPictureIsRefused) {
    // There is no 'BM' at the front, and read as a packed DIB the first four bytes would be a
    // header size of 0x38464947, far beyond these 18 bytes. Both ways of reading the data have to
    // turn it down.
    const ByteVector junk = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(decode(junk).ok());
    EXPECT_FALSE(decode(ByteVector{}).ok());
}

}  // namespace
}  // namespace kestrelle::picture
