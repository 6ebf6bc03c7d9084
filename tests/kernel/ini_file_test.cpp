// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/kernel/ini_file.h"

#include <gtest/gtest.h>

namespace kestrelle {
namespace {

// Four of the tests parse this text, and WriteKeepsEverythingElse spells it out again with its
// edits, so a change here has to be made there too. The cases lean on its odd lines: a key ahead
// of any section, a comment holding '=', a line without '=', blanks around "Load", and two
// sections whose names differ only in case.
constexpr const char* kWinIni =
    "; WIN.INI written by hand\r\n"
    "orphan=before any section\r\n"
    "[windows]\r\n"
    "  Load = clock.exe  \r\n"
    "; a comment = not a key\r\n"
    "not a key line\r\n"
    "\r\n"
    "[Desktop]\r\n"
    "Pattern=(None)\r\n"
    "TileWallPaper=0\r\n"
    "\r\n"
    "; colours follow\r\n"
    "[Colors]\r\n"
    "Background=0 128 128\r\n"
    "[desktop]\r\n"
    "TileWallPaper=9\r\n";

TEST(IniFile, SerialiseGivesTheBytesBack) {
    // Texts that a parser tidying its input would alter: a byte order mark, a last line without an
    // ending, blank lines alone, and CR, LF and CRLF endings side by side. The bytes have to come
    // back as they went in.
    for (const char* text : {kWinIni, "a\nb\r\nc", "", "\n\n", "\xEF\xBB\xBF[x]\nk=v\n", "[x]\rk=v",
                             "[x]\r\r\nk=v\r", "\r\n\r\n\r", "\n\r"})
        EXPECT_EQ(IniFile::parse(text).serialise(), text);
}

TEST(IniFile, Read) {
    const IniFile ini = IniFile::parse(kWinIni);
    struct Row {
        const char* section;
        const char* key;
        // nullopt means that no such key was found, which is not the same as a key with an empty
        // value.
        std::optional<std::string> value;
    };
    // Lookups ignore case and blanks around the names asked for. A line counts as a key only with
    // '=' in it and no ';' in front, and "orphan" belongs to no section since it stands before the
    // first header.
    const Row rows[] = {
        {"Desktop", "TileWallPaper", "0"},
        {"DESKTOP", "tilewallpaper", "0"},  // the first [desktop] section wins
        {"colors", "BACKGROUND", "0 128 128"},
        {"windows", "load", "clock.exe"},  // blanks around key and value ignored
        {" windows ", " load ", "clock.exe"},
        {"windows", "; a comment", std::nullopt},
        {"windows", "not a key line", std::nullopt},
        {"windows", "orphan", std::nullopt},
        {"Desktop", "Missing", std::nullopt},
        {"Missing", "Pattern", std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ini.value(row.section, row.key), row.value) << "[" << row.section << "] " << row.key;

    // The byte order mark does not hide the header behind it, and a key with only a blank after
    // '=' gives an empty string, not nullopt.
    EXPECT_EQ(IniFile::parse("\xEF\xBB\xBF[x]\nk = \n").value("x", "k"), "");
    EXPECT_EQ(IniFile::parse("[x]\nk=v").value("x", "K"), "v");
}

TEST(IniFile, WriteKeepsEverythingElse) {
    IniFile ini = IniFile::parse(kWinIni);
    ASSERT_TRUE(ini.setValue("desktop", "tilewallpaper", "1").ok());  // replaced in place
    ASSERT_TRUE(ini.setValue("WINDOWS", "load", "calc.exe").ok());     // its spacing kept
    ASSERT_TRUE(ini.setValue("Desktop", "Wallpaper", "c:\\w\\x.bmp").ok());  // new key, end of section
    ASSERT_TRUE(ini.setValue("Sounds", "SystemStart", "chimes.wav").ok());   // new section at the end
    // "Load" keeps its indent, its case and the blanks around '=', but the two blanks after the
    // old value go. "Wallpaper" lands ahead of the blank line that closes [Desktop], the later
    // [desktop] still says 9, and a blank line is put before [Sounds].
    EXPECT_EQ(ini.serialise(),
              "; WIN.INI written by hand\r\n"
              "orphan=before any section\r\n"
              "[windows]\r\n"
              "  Load = calc.exe\r\n"
              "; a comment = not a key\r\n"
              "not a key line\r\n"
              "\r\n"
              "[Desktop]\r\n"
              "Pattern=(None)\r\n"
              "TileWallPaper=1\r\n"
              "Wallpaper=c:\\w\\x.bmp\r\n"
              "\r\n"
              "; colours follow\r\n"
              "[Colors]\r\n"
              "Background=0 128 128\r\n"
              "[desktop]\r\n"
              "TileWallPaper=9\r\n"
              "\r\n"
              "[Sounds]\r\n"
              "SystemStart=chimes.wav\r\n");
}

TEST(IniFile, NewLinesFollowTheFile) {
    struct Row {
        const char* name;
        const char* before;
        const char* section;
        const char* after;
    };
    // A new line takes the ending the file already uses, and CRLF where there is none to follow.
    // In "[a]\nx=1" a new key gives the old last line an LF and stays without one itself, while a
    // new section's last line does end in LF.
    const Row rows[] = {
        {"empty file gets CRLF", "", "a", "[a]\r\nk=v\r\n"},
        {"LF file stays LF", "[a]\nx=1\n", "a", "[a]\nx=1\nk=v\n"},
        {"section with no keys", "[a]\n[b]\n", "a", "[a]\nk=v\n[b]\n"},
        {"no final line ending, key", "[a]\nx=1", "a", "[a]\nx=1\nk=v"},
        {"no final line ending, section", "[a]\nx=1", "b", "[a]\nx=1\n\n[b]\nk=v\n"},
        {"trailing blank line not doubled", "[a]\nx=1\n\n", "b", "[a]\nx=1\n\n[b]\nk=v\n"},
        {"CR file stays CR, key", "[a]\rx=1\r\r[b]\r", "a", "[a]\rx=1\rk=v\r\r[b]\r"},
        {"CR file stays CR, section", "[a]\rx=1\r", "b", "[a]\rx=1\r\r[b]\rk=v\r"},
    };
    for (const auto& row : rows) {
        IniFile ini = IniFile::parse(row.before);
        ASSERT_TRUE(ini.setValue(row.section, "k", "v").ok()) << row.name;
        EXPECT_EQ(ini.serialise(), row.after) << row.name;
    }
}

// The classic editors of old disks ended lines with a CR alone.
TEST(IniFile, CrAloneEndsALine) {
    const std::string before = "[windows]\rload=clock.exe\r\r[Desktop]\rWallpaper=c:\\w\\x.bmp\rTileWallPaper=1\r";
    IniFile ini = IniFile::parse(before);
    EXPECT_EQ(ini.value("Desktop", "Wallpaper"), "c:\\w\\x.bmp");
    EXPECT_EQ(ini.value("Desktop", "TileWallPaper"), "1");
    EXPECT_EQ(ini.value("windows", "load"), "clock.exe");
    // Wallpaper stands under [Desktop]; finding it here would mean that the header after the CR
    // had not been seen as a line of its own.
    EXPECT_EQ(ini.value("windows", "Wallpaper"), std::nullopt);
    ASSERT_TRUE(ini.setValue("Desktop", "TileWallPaper", "0").ok());
    EXPECT_EQ(ini.serialise(), "[windows]\rload=clock.exe\r\r[Desktop]\rWallpaper=c:\\w\\x.bmp\rTileWallPaper=0\r");
    // Lines of each kind in one file each keep their own ending.
    IniFile mixed = IniFile::parse("[a]\rx=1\r\ny=2\nz=3");
    EXPECT_EQ(mixed.value("a", "x"), "1");
    EXPECT_EQ(mixed.value("a", "z"), "3");
    // The changed line is the one ending in LF, between a CRLF line and a last line with no
    // ending, so an ending borrowed from a neighbour would show.
    ASSERT_TRUE(mixed.setValue("a", "y", "20").ok());
    EXPECT_EQ(mixed.serialise(), "[a]\rx=1\r\ny=20\nz=3");
}

// A key written and removed again: where its section held nothing else, the
// section goes too, and the file is as it was.
TEST(IniFile, AnEmptiedSectionGoesWithItsLastKey) {
    struct Row {
        const char* name;
        const char* before;
        const char* after;  // once k is set in [new] and removed again
    };
    // In the first row setValue puts a blank line ahead of [new], and that line has to go with the
    // section or the file would end in an extra one. In the third row [new] stands between two
    // blank lines, and one of them goes with it. A comment or another key counts as content and
    // keeps the header.
    const Row rows[] = {
        {"a section added at the end", "[a]\r\nx=1\r\n", "[a]\r\nx=1\r\n"},
        {"a file that had none", "", ""},
        {"a section of blank lines between two", "[a]\nx=1\n\n[new]\n\n[b]\ny=2\n", "[a]\nx=1\n\n[b]\ny=2\n"},
        {"a comment in the section stays", "[a]\n[new]\n; mine\n", "[a]\n[new]\n; mine\n"},
        {"another key in the section stays", "[new]\nz=3\n", "[new]\nz=3\n"},
    };
    for (const auto& row : rows) {
        IniFile ini = IniFile::parse(row.before);
        ASSERT_TRUE(ini.setValue("new", "k", "v").ok()) << row.name;
        ini.removeValue("new", "k");
        // Comes after removeValue: while k is still there the section is not empty and would stay.
        ini.removeSectionIfEmpty("new");
        EXPECT_EQ(ini.serialise(), row.after) << row.name;
    }
}

TEST(IniFile, EntriesThatWouldChangeTheStructureAreRefused) {
    struct Row {
        const char* name;
        // Held as std::string because one value contains a NUL, at which a plain C string would
        // end; that row gives its length, 3, for the same reason.
        std::string section, key, value;
    };
    // Written out as they are, these would read back as something else: "1\n[evil]\nk=v" would
    // become three lines and open a section, "a=b" would split at the wrong '=', and ";x" would be
    // a comment. The key of two blanks is empty once trimmed.
    const Row rows[] = {
        {"LF in value", "Desktop", "TileWallPaper", "1\n[evil]\nk=v"},
        {"CRLF in value", "Desktop", "TileWallPaper", "1\r\nWallpaper=evil.bmp"},
        {"CR in value", "Desktop", "TileWallPaper", "1\rx"},
        {"NUL in value", "Desktop", "TileWallPaper", std::string("1\0x", 3)},
        {"'=' in key", "Desktop", "a=b", "1"},
        {"key opening a section", "Desktop", "[evil]", "1"},
        {"key as a comment", "Desktop", ";x", "1"},
        {"empty key", "Desktop", "  ", "1"},
        {"LF in key", "Desktop", "a\nb", "1"},
        {"']' in section", "Desk]top", "k", "1"},
        {"LF in section", "Desk\ntop", "k", "1"},
        {"empty section", "", "k", "1"},
    };
    for (const auto& row : rows) {
        IniFile ini = IniFile::parse(kWinIni);
        EXPECT_FALSE(ini.setValue(row.section, row.key, row.value).ok()) << row.name;
        // A refusal leaves no trace, not even a new header for the section names that the file
        // does not hold.
        EXPECT_EQ(ini.serialise(), kWinIni) << row.name;
    }
}

}  // namespace
}  // namespace kestrelle
