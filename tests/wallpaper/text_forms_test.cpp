// The quoting of file names and colours for the desktops' settings
// languages: whatever the name holds, the literal ends where it should.

#include "platform/wallpaper/sway_adapter.h"
#include "platform/wallpaper/text_forms.h"

#include <gtest/gtest.h>

#include <charconv>

namespace kestrelle::wallpaper {
namespace {

TEST(TextForms, JavaScriptLiteralsCannotBeBrokenOutOf) {
    struct Row {
        const char* label;
        std::string text;
        std::string literal;
    };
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

TEST(TextForms, GVariantAndSwayQuoting) {
    EXPECT_EQ(gvariantString("centered"), "'centered'");
    EXPECT_EQ(gvariantString("it's a \\ b \"c\""), "'it\\'s a \\\\ b \"c\"'");
    EXPECT_EQ(swayFileArgument("/p/a b/\"$HOME\" `x` \\ 'y'.bmp"),
              "\"/p/a b/\\\"\\$HOME\\\" \\`x\\` \\\\ 'y'.bmp\"");
}

TEST(TextForms, FileUrisAreAbsoluteAndFullyEncoded) {
    EXPECT_EQ(fileUri("/w/a b#c?d%e.bmp"), "file:///w/a%20b%23c%3Fd%25e.bmp");
    EXPECT_EQ(fileUri("/w/./x/../\u00fc.bmp"), "file:///w/%C3%BC.bmp");
    const auto relative = fileUri("pic.bmp");
    EXPECT_EQ(relative.rfind("file:///", 0), 0u) << relative;
    EXPECT_TRUE(relative.ends_with("/pic.bmp")) << relative;
}

TEST(TextForms, ColoursAsHexAndAsFractions) {
    EXPECT_EQ(hexColor(qRgb(0, 0, 0)), "#000000");
    EXPECT_EQ(hexColor(qRgba(0xFE, 0x0A, 0xC3, 0x00)), "#FE0AC3");
    EXPECT_EQ(channelFraction(0), "0");
    EXPECT_EQ(channelFraction(255), "1");
    // Read back, each fraction is the channel's exact double.
    for (int channel = 0; channel <= 255; ++channel) {
        const std::string text = channelFraction(channel);
        double value = -1;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        EXPECT_EQ(end, text.data() + text.size()) << text;
        EXPECT_EQ(value, channel / 255.0) << channel;
    }
}

}  // namespace
}  // namespace kestrelle::wallpaper
