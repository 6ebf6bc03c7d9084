// SPDX-License-Identifier: GPL-3.0-or-later
// Inputs that once crashed, hung or swelled the program (tests/data/malformed/,
// crafted or found by the fuzzers): each gives its clean refusal or the
// picture it describes, with Qt's readers on (a classic file reads the same
// either way). A file there without a row here fails the test.
#include "platform/picture/picture.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

namespace kestrelle::picture {
namespace {

namespace fs = std::filesystem;

const fs::path kFolder = fs::path(KESTRELLE_SOURCE_DIR) / "tests/data/malformed";

struct Outcome {
    const char* refusal = nullptr;  // part of the error text; null when a picture is expected
    QSize size;                     // the picture's natural size
    std::optional<QRgb> topLeft;    // its first pixel, where it says something
    std::uint64_t maxImageBytes = kMaxImageBytes;  // the memory the load may take
};

const std::map<std::string, Outcome>& outcomes() {
    static const std::map<std::string, Outcome> table = {
        {"rle8-column-counter-overflow-writes-before-the-row.bmp.gz", {.size = {16, 1}, .topLeft = 0xFF000000}},
        {"rle8-delta-across-the-counter-wrap-writes-outside-the-image.bmp.gz", {.size = {16, 1}, .topLeft = 0xFF000000}},
        {"bmp1-268435456-wide-leaks-its-mapping.bmp", {.refusal = "more than the widest picture"}},
        {"ico-png-entries-65535-square-overflow-the-area.ico", {.refusal = "larger than the memory allows"}},
        {"wmf-pattern-brush-16384-square-with-one-byte-rows.wmf", {.size = {100, 100}}},
        {"rle8-few-bytes-claiming-16384-square.bmp", {.refusal = "cannot fill 16384 x 16384"}},
        {"rle4-few-bytes-declaring-2554-by-18803.bmp", {.refusal = "cannot fill 2554 x 18803"}},
        {"wmf-full-canvas-rectangles-at-one-unit-an-inch.wmf", {.refusal = "units of work"}},
        {"wmf-stretch-blits-of-an-rle-claiming-16384-square.wmf", {.size = {100, 100}}},
        // Today's formats, read as with ExtraPictures set.
        {"png-600-ztxt-chunks-before-the-pixels-take-gigabytes.png.gz", {.size = {1, 1}, .topLeft = 0}},
        {"ico-png-entry-600-itxt-chunks-after-the-pixels-take-gigabytes.ico.gz", {.size = {1, 1}, .topLeft = 0}},
        {"jpeg-progressive-20000-scans-freeze-the-program.jpg.gz", {.refusal = "20000 scans, more than the 1000"}},
        {"jpeg-progressive-600-scans-over-16384-square.jpg", {.refusal = "its 600 scans decode 2516582400 blocks"}},
        // Its few bytes of data hold a code no table has before they run out.
        {"jpeg-333-bytes-declaring-16384-square-shown-grey.jpg", {.refusal = "JPEG: its data is damaged"}},
        // Its logical screen is the picture, counted before the reader
        // allocates it.
        {"gif-1-pixel-frame-on-a-16000-square-screen-takes-a-gigabyte.gif",
         {.refusal = "GIF: 16000 x 16000 needs 977 MB, more than the 256 MB", .maxImageBytes = 256u << 20}},
        // Scans of few bytes each that libjpeg decodes over every block.
        {"jpeg-1000-scans-over-2896-square-take-3-seconds.jpg.gz",
         {.refusal = "JPEG: its 1000 scans decode 131044000 blocks, more than the 33554432"}},
        {"tiff-8192-square-jpeg-strips-of-99-scans-take-2-seconds.tif",
         {.refusal = "TIFF: its strips' scans decode more than the 33554432 blocks"}},
        {"tiff-jpeg-strip-cut-short-shown-grey.tif",
         {.refusal = "TIFF: its data is damaged (JPEGLib: Corrupt JPEG data: premature end of data segment)"}},
        // A tile libtiff reads whole, far larger than the picture.
        {"tiff-1000-square-in-one-65536-square-tile-asks-12-gb.tif.gz",
         {.refusal = "TIFF: 1000 x 1000: its tiles need 12289 MB beside the picture"}},
        {"tiff-2-million-strips-hold-32-mb-of-offsets.tif.gz",
         {.refusal = "TIFF: 4 x 2000000: its strips need 31 MB beside the picture"}},
        {"png-16384-square-grey-alpha-inflating-512-mb-takes-2-seconds.png.gz",
         {.refusal = "PNG: 16384 x 16384 inflates to 512 MB of samples, more than the 256 MB"}},
        // 1 GB of samples to inflate: more than a picture may cost.
        {"tiff-float-8192-square-peaks-at-four-times-the-picture.tif.gz",
         {.refusal = "TIFF: 8192 x 8192 inflates to 1024 MB of samples, more than the 256 MB"}},
    };
    return table;
}

std::vector<std::uint8_t> readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A gzip file's content, at most 64 MB of it.
std::vector<std::uint8_t> gunzip(const std::vector<std::uint8_t>& packed) {
    std::vector<std::uint8_t> out(64u << 20);
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, 16 + MAX_WBITS), Z_OK);
    z.next_in = const_cast<Bytef*>(packed.data());
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

TEST(Malformed, EachInputGivesItsRefusalOrItsPicture) {
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(kFolder)) {
        const std::string name = entry.path().filename().string();
        // The script that makes them, its notes, and Python's cache of it.
        if (name.ends_with(".py") || name.ends_with(".md") || entry.is_directory()) continue;
        SCOPED_TRACE(name);
        const auto row = outcomes().find(name);
        ASSERT_NE(row, outcomes().end()) << "no expected outcome for this input";
        const Outcome& want = row->second;
        // Plain files go the program's way, through loadFile; gzipped ones
        // are unpacked here first.
        const Limits limits{.maxImageBytes = want.maxImageBytes};
        auto picture = name.ends_with(".gz") ? decode(gunzip(readFile(entry.path())), limits, Readers::WithQt)
                                             : loadFile(entry.path(), limits, Readers::WithQt);
        ++checked;
        if (want.refusal) {
            ASSERT_FALSE(picture.ok());
            EXPECT_NE(picture.error().message.find(want.refusal), std::string::npos) << picture.error().message;
            continue;
        }
        ASSERT_TRUE(picture.ok()) << picture.error().message;
        EXPECT_EQ(picture->naturalSize(), want.size);
        const QImage shown = picture->render(picture->naturalSize(), qRgb(192, 192, 192));
        ASSERT_FALSE(shown.isNull());
        if (want.topLeft) {
            EXPECT_EQ(picture->image().pixel(0, 0), *want.topLeft);
        }
    }
    EXPECT_EQ(checked, static_cast<int>(outcomes().size())) << "a row names an input that is missing";
}

}  // namespace
}  // namespace kestrelle::picture
