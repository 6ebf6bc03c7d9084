// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files/dos_path.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kestrelle::dos {
namespace {

// Checks the text side of drive-letter paths: joining, splitting, normalising, reading a drive
// letter and the display-case test, all on plain strings with no folder on disk behind them. Most
// expectations are written out by hand, in a table of named calls or as single checks. The last
// test works its expectation out instead, with a simple loop over the bytes, and compares the two
// for many generated strings. The tests share no state, so their order does not matter.
struct TextCase {
    const char* name;
    std::function<std::string()> run;
    std::string expected;
};

TEST(DosPath, Helpers) {
    const TextCase cases[] = {
        {"join: root keeps its one backslash", [] { return join("c:\\", "pics"); }, "c:\\pics"},
        {"join: folder", [] { return join("c:\\pics", "sky.bmp"); }, "c:\\pics\\sky.bmp"},
        {"join: folder with trailing backslash", [] { return join("c:\\pics\\", "sky.bmp"); }, "c:\\pics\\sky.bmp"},
        {"join: bare drive", [] { return join("d:", "a"); }, "d:\\a"},
        {"join: name with leading backslash", [] { return join("c:\\pics", "\\a"); }, "c:\\pics\\a"},
        {"parent: file", [] { return parent("c:\\pics\\sky.bmp"); }, "c:\\pics"},
        {"parent: top folder", [] { return parent("c:\\pics"); }, "c:\\"},
        {"parent: root is its own", [] { return parent("c:\\"); }, "c:\\"},
        {"parent: trailing backslash", [] { return parent("C:\\a\\b\\"); }, "c:\\a"},
        {"root", [] { return root('D'); }, "d:\\"},
        {"rootOf", [] { return rootOf("E:\\x\\y"); }, "e:\\"},
        {"rootOf: no drive", [] { return rootOf("x\\y"); }, ""},
        {"normalise: slashes, doubles, dots", [] { return normalise("C:/Pics//./Sky.BMP\\"); }, "c:\\Pics\\Sky.BMP"},
        {"normalise: bare drive", [] { return normalise("c:"); }, "c:\\"},
        {"normalise: no drive", [] { return normalise("pics\\sky"); }, ""},
        {"fileName", [] { return fileName("c:\\pics\\sky.bmp"); }, "sky.bmp"},
        {"fileName: root", [] { return fileName("c:\\"); }, ""},
        {"displayCase", [] { return displayCase("C:\\Pics\\ÜBER.BMP"); }, "c:\\pics\\über.bmp"},
    };
    // The calls stored in the table run only here, and a failing row is reported by name without
    // stopping the rows after it.
    for (const auto& c : cases) EXPECT_EQ(c.run(), c.expected) << c.name;
}

TEST(DosPath, DriveLetters) {
    EXPECT_EQ(parseDriveText("d: [usb]"), 'd');
    EXPECT_EQ(parseDriveText("C:"), 'c');
    EXPECT_EQ(parseDriveText("  z:"), 'z');
    EXPECT_EQ(parseDriveText("[usb]"), std::nullopt);
    EXPECT_EQ(parseDriveText(""), std::nullopt);
    // A letter without its colon is no drive, and neither is a digit with one.
    EXPECT_EQ(driveLetter("c"), std::nullopt);
    EXPECT_EQ(driveLetter("1:\\"), std::nullopt);

    EXPECT_TRUE(isRoot("c:"));
    EXPECT_TRUE(isRoot("C:\\"));
    EXPECT_TRUE(isRoot("c:/"));
    EXPECT_FALSE(isRoot("c:\\a"));
    EXPECT_FALSE(isRoot("\\"));

    // The chain runs from the root down to the path itself, and the trailing backslash adds no
    // further step.
    EXPECT_EQ(ancestors("C:\\pics\\2024\\"),
              (std::vector<std::string>{"c:\\", "c:\\pics", "c:\\pics\\2024"}));
    EXPECT_EQ(ancestors("d:"), (std::vector<std::string>{"d:\\"}));
    // Empty parts and "." are dropped, but ".." stays a component and does not cancel "2024".
    EXPECT_EQ(components("c:\\pics\\\\.\\2024\\..\\x\\"),
              (std::vector<std::string>{"pics", "2024", "..", "x"}));
}

// Whether a path is in display case already is read eight bytes at a time:
// every length up to past two words, with one odd byte at each place. The
// bytes next to the capitals, and bytes whose low seven bits are a capital,
// must not be taken for one.
TEST(DosPath, IsDisplayCaseWhereverTheByteIs) {
    const auto displayCaseByteByByte = [](const std::string& path) {
        for (const char c : path)
            if ((c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80) return false;
        return true;
    };
    // Size 0 checks that an empty path counts as display case; size 20 is two words of eight and a
    // tail of four.
    for (std::size_t size = 0; size <= 20; ++size) {
        const std::string plain(size, 'm');
        EXPECT_TRUE(isDisplayCase(plain)) << size;
        // '@' and '[' are the neighbours of 'A' and 'Z'. 0xC1 and 0xDA are 'A' and 'Z' with the
        // top bit set, so they must fail for being above 0x7f.
        for (std::size_t at = 0; at < size; ++at)
            for (const char odd : {'A', 'Z', '@', '[', '`', '{', '\\', '\xC1', '\xDA', '\x80', '\xFF'}) {
                std::string path = plain;
                path[at] = odd;
                EXPECT_EQ(isDisplayCase(path), displayCaseByteByByte(path))
                    << "size " << size << ", byte " << static_cast<int>(static_cast<unsigned char>(odd)) << " at " << at;
            }
    }
}

}  // namespace
}  // namespace kestrelle::dos
