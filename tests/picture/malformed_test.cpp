// SPDX-License-Identifier: GPL-3.0-or-later
// Inputs that once crashed, hung or swelled the program (tests/data/malformed/,
// crafted or found by the fuzzers): each gives its clean refusal or the
// picture it describes. A file there without a row here fails the test.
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
        auto picture = name.ends_with(".gz") ? decode(gunzip(readFile(entry.path()))) : loadFile(entry.path(), Limits{});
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
