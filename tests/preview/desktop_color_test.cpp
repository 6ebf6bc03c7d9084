// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop colour from WIN.INI [colors] Background: three numbers split
// at the first blanks, each read by Val from a buffer that goes on past the
// end of the value.

#include "tests/preview/preview_fixture.h"

#include <optional>

namespace kestrelle::testing {
namespace {

struct ColourCase {
    const char* name;
    std::optional<std::string> value;  // nothing: no such key
    QRgb expected;
};

class DesktopColorTest : public PreviewTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(DesktopColorTest, GivesTheViewerTheColourTheClassicParserReads) {
    const ColourCase& c = GetParam();
    // Another key of the section, so "missing" is the key and not the file.
    ASSERT_NE(WriteProfileString("colors", "Window", "255 255 255"), 0);
    if (c.value) {
        ASSERT_NE(WriteProfileString("colors", "Background", *c.value), 0);
    }
    form2().setBackColor(qRgb(1, 2, 3));

    ReadDesktopColor();

    EXPECT_EQ(form2().BackColor() | 0xFF000000u, c.expected | 0xFF000000u)
        << std::hex << "got " << form2().BackColor() << " for [" << c.value.value_or("<missing>") << "]";
}

INSTANTIATE_TEST_SUITE_P(
    Values, DesktopColorTest,
    ::testing::Values(
        ColourCase{"three_numbers", "0 128 128", qRgb(0, 128, 128)},
        ColourCase{"missing_key", std::nullopt, qRgb(0, 0, 0)},
        ColourCase{"empty_value", "", qRgb(0, 0, 0)},
        // The value's NUL stops Val before the default's "0" left behind it.
        ColourCase{"one_number", "128", qRgb(128, 0, 0)},
        ColourCase{"two_numbers", "1 2", qRgb(1, 2, 0)},
        ColourCase{"letters", "abc", qRgb(0, 0, 0)},
        ColourCase{"commas", "12,34,56", qRgb(12, 0, 0)},
        // Stored trimmed as "7   8 9": green is the empty text between the
        // first two blanks, and blue " 8 9" reads as 89, blanks ignored.
        ColourCase{"runs_of_blanks", "  7   8 9", qRgb(7, 0, 89)},
        ColourCase{"fourth_number_joins_blue", "10 20 3 4", qRgb(10, 20, 34)},
        ColourCase{"halves_round_to_even", "0.5 1.5 2.5", qRgb(0, 2, 2)},
        ColourCase{"out_of_range_clamped", "300 -5 70000", qRgb(255, 0, 255)},
        ColourCase{"beyond_16_bits_clamped", "-99999 1e10 65536", qRgb(0, 255, 255)}),
    RowName());

}  // namespace
}  // namespace kestrelle::testing
