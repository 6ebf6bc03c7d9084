// SPDX-License-Identifier: GPL-3.0-or-later
// The quoting of file names and colours for the desktops' settings
// languages: whatever the name holds, the literal ends where it should.

#include "platform/wallpaper/sway_adapter.h"
#include "platform/wallpaper/text_forms.h"

#include <gtest/gtest.h>

#include <optional>

namespace kestrelle::wallpaper {
namespace {

// Compares each quoting function's output with literals written out by hand, mostly for names
// holding characters that the target language treats specially. GVariant text is also parsed back,
// since there the program reads settings as well as writing them. Functions that can refuse input
// are tested on input they must refuse.
TEST(TextForms, JavaScriptLiteralsCannotBeBrokenOutOf) {
    struct Row {
        const char* label;
        std::string text;
        std::string literal;
    };
    // A trailing backslash is doubled, or it would escape the closing quote. The control character
    // row joins two strings because \x takes every hex digit that follows: "\x01b" would be the
    // single character 0x1B.
    const std::vector<Row> rows = {
        {"plain", "file:///a.bmp", "\"file:///a.bmp\""},
        {"double quote ends nothing", "a\"; evil(); \"", "\"a\\\"; evil(); \\\"\""},
        {"backslash before a quote", "a\\\"b", "\"a\\\\\\\"b\""},
        {"trailing backslash", "a\\", "\"a\\\\\""},
        {"line breaks and tab", "a\nb\rc\td", "\"a\\nb\\rc\\td\""},
        {"other control characters", std::string("a\x01") + "b\x7f", "\"a\\u0001b\\u007F\""},
        {"line and paragraph separators", "a\u2028b\u2029c", "\"a\\u2028b\\u2029c\""},
        {"other non-ASCII kept", "\u00e9\u4e2d\u20ac", "\"\u00e9\u4e2d\u20ac\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(javaScriptString(row.text), row.literal);
    }
}

TEST(TextForms, GVariantQuotingAndItsReadingBack) {
    EXPECT_EQ(gvariantString("centered"), "'centered'");
    EXPECT_EQ(gvariantString("it's a \\ b \"c\""), "'it\\'s a \\\\ b \"c\"'");

    // What `gsettings get` prints, to the value it stands for.
    struct Row {
        const char* label;
        std::string printed;
        std::optional<std::string> value;
    };
    // Unquoted text such as true comes back trimmed, while broken quoting gives no value. In 'a\'
    // the backslash uses up the last quote, so the string never ends.
    const std::vector<Row> rows = {
        {"single quotes, line end", "'centered'\n", "centered"},
        {"double quotes around an apostrophe", "\"file:///it's.bmp\"\n", "file:///it's.bmp"},
        {"escaped quote and backslash", "'it\\'s \\\\ x'", "it's \\ x"},
        {"unicode escapes", "'\\u00e9\\U0001F600'", "\u00e9\U0001F600"},
        {"not a string", "true\n", "true"},
        {"unterminated", "'abc", std::nullopt},
        {"ends early", "'a'b'", std::nullopt},
        {"dangling backslash", "'a\\'", std::nullopt},
        {"short unicode escape", "'\\u00'", std::nullopt},
        {"empty", "  \n", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(parseGVariantText(row.printed), row.value);
    }
    // Whatever gvariantString writes reads back as the text.
    for (const std::string text : {"a", "it's", "\\'\"", "", "\u00e4 \\u0041"}) {
        // The last text holds a real backslash before u0041. It must be doubled on writing, or it
        // would read back as the letter A.
        EXPECT_EQ(parseGVariantText(gvariantString(text)), text) << text;
    }
}

TEST(TextForms, SwayFileArgumentsSurviveSwaysParserAndWordExpansion) {
    struct Row {
        const char* label;
        std::string file;
        std::string argument;
    };
    // Each special character gets a backslash even inside the double quotes, so a blank becomes a
    // backslash and a blank. Bytes of non-ASCII letters stay as they are.
    const std::vector<Row> rows = {
        {"plain", "/w/RIZOZIRE.BMP", "\"/w/RIZOZIRE.BMP\""},
        {"apostrophe and blank", "/w/it's here.bmp", "\"/w/it\\'s\\ here.bmp\""},
        {"quote, dollar, backquote, backslash", "/w/\"$x`\\.bmp", "\"/w/\\\"\\$x\\`\\\\.bmp\""},
        {"separators and globs", "/w/a;b,c*?[d]~#.bmp", "\"/w/a\\;b\\,c\\*\\?\\[d\\]\\~\\#.bmp\""},
        {"non-ASCII letters unescaped", "/w/\u00e9t\u00e9.bmp", "\"/w/\u00e9t\u00e9.bmp\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        auto argument = swayFileArgument(row.file);
        ASSERT_TRUE(argument.ok()) << argument.error().message;
        EXPECT_EQ(*argument, row.argument);
    }
    // A line break is refused with an error rather than escaped.
    auto broken = swayFileArgument("/w/two\nlines.bmp");
    ASSERT_FALSE(broken.ok());
    EXPECT_NE(broken.error().message.find("line break"), std::string::npos) << broken.error().message;
}

TEST(TextForms, FileUrisAreAbsoluteAndFullyEncoded) {
    // The percent sign is encoded too, as %25; otherwise a name holding %20 would be decoded to a
    // blank.
    EXPECT_EQ(fileUri("/w/a b#c?d%e.bmp"), "file:///w/a%20b%23c%3Fd%25e.bmp");
    // Dot segments are resolved first, so x/.. disappears; ü becomes its two UTF-8 bytes, C3 and
    // BC.
    EXPECT_EQ(fileUri("/w/./x/../\u00fc.bmp"), "file:///w/%C3%BC.bmp");
    const auto relative = fileUri("pic.bmp");
    // Only both ends are checked, as the part between depends on the directory the test runs in.
    EXPECT_EQ(relative.rfind("file:///", 0), 0u) << relative;
    EXPECT_TRUE(relative.ends_with("/pic.bmp")) << relative;
}

TEST(TextForms, ColoursAsHex) {
    EXPECT_EQ(hexColor(qRgb(0, 0, 0)), "#000000");
    // Alpha is left out, even when it is 0, and 0x0A keeps its leading zero.
    EXPECT_EQ(hexColor(qRgba(0xFE, 0x0A, 0xC3, 0x00)), "#FE0AC3");
}

}  // namespace
}  // namespace kestrelle::wallpaper
