// SPDX-License-Identifier: GPL-3.0-or-later
// The classic face and its text: the strike each size asks for, whole-pixel
// scaling at whole device pixel ratios, the strike (or outline face) and the
// weight at fractional ones, wrapping that leaves nothing cut or
// peeking, the outline face for glyphs the strikes lack, and names shown as
// plain text whose bidirectional controls are visible and never obeyed.

#include "platform/forms/classic_face.h"
#include "platform/forms/classic_text.h"
#include "platform/forms/runtime.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace kestrelle::forms {
namespace {

class ClassicTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerClassicFaces();
        if (classicStrikes().empty()) GTEST_SKIP() << "the classic face (fonts-wine) is not installed";
    }
};

// Black text on white, drawn into a logical rectangle at a device pixel ratio.
QImage render(const QString& text, const QFont& font, QSize logical, int flags = Qt::AlignLeft | Qt::AlignTop,
              double dpr = 1.0) {
    QImage image(QSize(qRound(logical.width() * dpr), qRound(logical.height() * dpr)), QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::black);
    drawClassicText(p, QRect(QPoint(0, 0), logical), flags, text, font);
    return image;
}

// The bounding box of the dark pixels, in device pixels.
QRect ink(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
    return box;
}

// Scales an image up by a whole factor, each pixel a square.
QImage blowUp(const QImage& image, int factor) {
    QImage plain = image;
    plain.setDevicePixelRatio(1);
    return plain.scaled(plain.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

TEST_F(ClassicTextTest, TheFaceHoldsThreeStrikes) {
    // What FreeType lists in ms_sans_serif.ttf: one face, not scalable.
    EXPECT_EQ(classicStrikes(), (std::vector<int>{13, 16, 20}));
}

struct SizeCase {
    double points;
    int strike;  // 0: the outline face
    int capHeight;
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.points << " pt"; }

class StrikeForSize : public ClassicTextTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(StrikeForSize, EachSizeIsDrawnFromItsOwnStrike) {
    const SizeCase& c = GetParam();
    const QFont font = classicFont(c.points, false);
    EXPECT_EQ(classicStrikeOf(font), c.strike);
    if (c.strike == 0) {
        EXPECT_DOUBLE_EQ(font.pointSizeF(), c.points);
        return;
    }
    EXPECT_EQ(font.pixelSize(), c.strike);
    // A capital's height as drawn: the strikes differ, so the sizes do too.
    EXPECT_EQ(ink(render(QStringLiteral("E"), font, QSize(40, 30))).height(), c.capHeight);
}

INSTANTIATE_TEST_SUITE_P(Sizes, StrikeForSize,
                         ::testing::Values(SizeCase{8.25, 13, 9}, SizeCase{9.75, 16, 10}, SizeCase{12, 20, 12},
                                           SizeCase{18, 0, 0}),
                         [](const auto& row) { return "pt" + std::to_string(static_cast<int>(row.param.points * 100)); });

struct ScaleCase {
    const char* name;
    double points;
    bool bold;
    int flags;
};
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class WholeScale : public ClassicTextTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(WholeScale, TwiceTheRatioIsTheSameTextBlownUp) {
    const ScaleCase& c = GetParam();
    const QFont font = classicFont(c.points, c.bold);
    const QString text = QStringLiteral("Show all usable images on C");
    const QSize box(200, 40);
    const QImage one = render(text, font, box, c.flags, 1.0);
    for (int factor : {2, 3}) {
        SCOPED_TRACE(factor);
        const QImage many = render(text, font, box, c.flags, factor);
        ASSERT_EQ(many.size(), one.size() * factor);
        EXPECT_EQ(many.convertToFormat(QImage::Format_RGB32), blowUp(one, factor).convertToFormat(QImage::Format_RGB32));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WholeScale,
    ::testing::Values(ScaleCase{"regular_left", 8.25, false, Qt::AlignLeft | Qt::AlignTop},
                      ScaleCase{"bold_centred", 8.25, true, Qt::AlignHCenter | Qt::AlignVCenter},
                      ScaleCase{"larger_bold_right", 9.75, true, Qt::AlignRight | Qt::AlignBottom}),
    [](const auto& row) { return std::string(row.param.name); });

// The share of dark pixels in a text's ink box: how heavy it looks.
double darkness(const QImage& image) {
    const QRect box = ink(image);
    if (box.isEmpty()) return 0;
    int dark = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128) ++dark;
    return static_cast<double>(dark) / (box.width() * box.height());
}

struct FractionalCase {
    const char* name;
    double points;
    double ratio;
    int strike;  // drawn; 0 for the outline face at the scaled size
    int factor;
};
void PrintTo(const FractionalCase& c, std::ostream* os) { *os << c.name; }

class FractionalScale : public ClassicTextTest, public ::testing::WithParamInterface<FractionalCase> {};

// At 1.25, 1.5 and 1.75 the text grows with the layout from the nearest
// strike at least the scaled size (or the outline face where that would
// outgrow the control), and bold stays bold: as much heavier than regular
// text beside it as at scale 1. (A larger strike's strokes are one pixel as
// a smaller one's are, so its text is lighter as a whole, bold and regular
// alike: that is the face's own design for the larger size.)
TEST_P(FractionalScale, TheTextGrowsWithTheLayoutAndBoldKeepsItsWeight) {
    const FractionalCase& c = GetParam();
    const int base = classicStrikeOf(classicFont(c.points, false));
    const ScaledStrike drawn = scaledStrike(base, c.ratio);
    EXPECT_EQ(drawn.height, c.strike);
    if (c.strike != 0) {
        EXPECT_EQ(drawn.factor, c.factor);
    }

    const QString text = QStringLiteral("Change Kestrelle");
    const QSize box(160, 30);
    const QImage boldOne = render(text, classicFont(c.points, true), box);
    const QImage bold = render(text, classicFont(c.points, true), box, Qt::AlignLeft | Qt::AlignTop, c.ratio);
    const QImage regular = render(text, classicFont(c.points, false), box, Qt::AlignLeft | Qt::AlignTop, c.ratio);
    const QImage regularOne = render(text, classicFont(c.points, false), box);
    // About the scaled size: the strikes' letters fill their cells a little
    // differently, so a sixteenth short will do; never more than an eighth
    // larger.
    const double height = ink(bold).height(), heightOne = ink(boldOne).height();
    EXPECT_GE(height, heightOne * c.ratio * 15 / 16 - 1.0) << height;
    EXPECT_LE(height, heightOne * c.ratio * 1.125 + 1.0) << height;
    const double width = ink(bold).width(), widthOne = ink(boldOne).width();
    EXPECT_LE(width, widthOne * c.ratio * 1.125 + 2.0) << width;
    // The weight: bold as much darker than regular as at scale 1, give or
    // take a tenth.
    const double contrast = darkness(bold) / darkness(regular), contrastOne = darkness(boldOne) / darkness(regularOne);
    EXPECT_NEAR(contrast, contrastOne, contrastOne / 10) << "bold over regular " << contrast << " at " << c.ratio
                                                       << ", " << contrastOne << " at 1";
}

INSTANTIATE_TEST_SUITE_P(
    Ratios, FractionalScale,
    ::testing::Values(FractionalCase{"small_at_1_25", 8.25, 1.25, 16, 1}, FractionalCase{"small_at_1_5", 8.25, 1.5, 20, 1},
                      FractionalCase{"small_at_1_75", 8.25, 1.75, 0, 0},
                      FractionalCase{"larger_at_1_25", 9.75, 1.25, 20, 1},
                      FractionalCase{"larger_at_1_5", 9.75, 1.5, 0, 0},
                      FractionalCase{"larger_at_1_75", 9.75, 1.75, 0, 0},
                      FractionalCase{"small_at_2_5", 8.25, 2.5, 16, 2}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ClassicTextTest, AFractionalRatioKeepsTheLayoutsLogicalSize) {
    const QFont font = classicFont(8.25, false);
    for (double ratio : {1.25, 1.5, 1.75}) {
        SCOPED_TRACE(ratio);
        const QSize logical = classicTextSize(font, QStringLiteral("Show all"), 0, 0, ratio);
        const QSize plain = classicTextSize(font, QStringLiteral("Show all"), 0, 0, 1.0);
        EXPECT_NEAR(logical.width(), plain.width(), plain.width() / 8.0 + 1);
        EXPECT_NEAR(logical.height(), plain.height(), plain.height() / 8.0 + 1);
    }
}

TEST_F(ClassicTextTest, GlyphsTheFaceLacksComeFromTheOutlineFaceAtTheSamePixelSize) {
    const QFont font = classicFont(8.25, false);
    // Cyrillic is in the strikes; CJK is not, and shows in a face of about
    // the same height instead of as nothing.
    for (const char16_t* text : {u"\u0416", u"\u4E2D\u6587"}) {
        const QRect box = ink(render(QString::fromUtf16(text), font, QSize(60, 30)));
        ASSERT_TRUE(box.isValid());
        EXPECT_GE(box.height(), 7);
        EXPECT_LE(box.height(), 16);
    }
}

TEST_F(ClassicTextTest, AWrappedLineTheRectangleCannotHoldIsNotDrawn) {
    const QFont font = classicFont(8.25, false);
    const int line = classicTextSize(font, QStringLiteral("Kestrelle"), 0, 0, 1.0).height();
    const int width = classicTextSize(font, QStringLiteral("Kestrelle"), 0, 0, 1.0).width() + 4;
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    // Room for one line and a half: the second line is left out whole.
    const QImage partly = render(QStringLiteral("Kestrelle (tm)"), font, QSize(width, line + line / 2), flags);
    EXPECT_LT(ink(partly).bottom(), line);
    // Room for two: both are drawn.
    const QImage whole = render(QStringLiteral("Kestrelle (tm)"), font, QSize(width, 2 * line), flags);
    EXPECT_GE(ink(whole).bottom(), line);
}

TEST_F(ClassicTextTest, AWordWiderThanTheLineIsBrokenNotCut) {
    const QFont font = classicFont(8.25, false);
    const QString word = QStringLiteral("averyveryverylongfoldername");
    const int width = classicTextSize(font, word, 0, 0, 1.0).width() / 3;
    const QSize wrapped = classicTextSize(font, word, Qt::TextWordWrap, width, 1.0);
    EXPECT_LE(wrapped.width(), width);
    EXPECT_GE(wrapped.height(), 3 * 13);
}

TEST_F(ClassicTextTest, MnemonicsAreTakenOutAndADoubledAmpersandShowsOne) {
    const QFont font = classicFont(8.25, false);
    const QImage marked = render(QStringLiteral("Fish && &Chips"), font, QSize(120, 20), Qt::TextShowMnemonic);
    const QImage plain = render(QStringLiteral("Fish & Chips"), font, QSize(120, 20), 0);
    EXPECT_EQ(marked, plain);
}

struct VisibleCase {
    const char* name;
    std::u16string in;
    bool keepLineBreaks;
    std::u16string out;
};
void PrintTo(const VisibleCase& c, std::ostream* os) { *os << c.name; }

class Visible : public ::testing::TestWithParam<VisibleCase> {};

TEST_P(Visible, ControlsAreShownNeverObeyed) {
    const VisibleCase& c = GetParam();
    EXPECT_EQ(visibleText(QString::fromStdU16String(c.in), c.keepLineBreaks), QString::fromStdU16String(c.out));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Visible,
    ::testing::Values(
        VisibleCase{"right_to_left_override", u"rtl\u202Epmb.bmp", false, u"rtl\uFFFDpmb.bmp"},
        VisibleCase{"every_embedding_isolate_and_mark",
                    u"\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069\u200E\u200F\u061C", false,
                    u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        VisibleCase{"hebrew_stays_as_it_is", u"\u05E9\u05DC\u05D5\u05DD.bmp", false, u"\u05E9\u05DC\u05D5\u05DD.bmp"},
        VisibleCase{"line_breaks_in_a_name", u"a\nb\rc\td\u0007", false, u"a\uFFFDb\uFFFDc\uFFFDd\uFFFD"},
        VisibleCase{"line_breaks_in_a_message", u"a\r\nb\rc\u2028d\ne\u0085", true, u"a\nb\nc\nd\ne\uFFFD"},
        VisibleCase{"markup_is_text", u"<u>x</u> &amp;", false, u"<u>x</u> &amp;"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ClassicTextTest, ARightToLeftOverrideInANameDoesNotReverseIt) {
    // The name is drawn as if the override were the replacement character:
    // the letters after it stay in their order.
    const QFont font = classicFont(8.25, false);
    const QImage withOverride = render(QString::fromUtf16(u"photo\u202Egnp.bmp"), font, QSize(160, 20));
    const QImage shown = render(QString::fromUtf16(u"photo\uFFFDgnp.bmp"), font, QSize(160, 20));
    EXPECT_EQ(withOverride, shown);
}

}  // namespace
}  // namespace kestrelle::forms
