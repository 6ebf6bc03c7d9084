// SPDX-License-Identifier: GPL-3.0-or-later
// PatBlt, BitBlt and StretchBlt on the run time's device contexts: pictures
// shared between surfaces stay as they were when one of them is drawn on,
// output drawn on the screen alone is lost at the next repaint, and the
// retained image keeps what was drawn across resizes.

#include "platform/gdi/gdi_functions.h"

#include "platform/forms/form.h"
#include "platform/forms/picture_box.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kestrelle {
namespace {

using forms::PictureBox;

constexpr QRgb kGrey = 0xFFC0C0C0;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;

QImage pattern(int width, int height) {
    QImage img(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) img.setPixel(x, y, qRgb((x * 7) % 256, (y * 11) % 256, (x + y) % 256));
    return img;
}

// Pixels equal after making both opaque RGB32.
bool samePixels(const QImage& a, const QImage& b) {
    return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

class DeviceContextTest : public ::testing::Test {
protected:
    DeviceContextTest() : form_("Form", design()) {}

    static forms::FormDesign design() {
        forms::FormDesign d;
        d.border = forms::BorderStyle::None;  // no frame to ask a host for
        d.clientWidth = 3000;
        d.clientHeight = 3000;
        d.scaleMode = forms::kScalePixels;
        return d;
    }

    PictureBox& box(bool autoRedraw = true) {
        forms::PictureBoxDesign d;
        d.borderStyle = 0;
        d.autoSize = true;
        d.autoRedraw = autoRedraw;
        boxes_.push_back(std::make_unique<PictureBox>(form_, "Box" + std::to_string(boxes_.size()),
                                                      forms::TwipsRect{0, 0, 600, 450},
                                                      static_cast<int>(boxes_.size()), d));
        return *boxes_.back();
    }

    forms::Form form_;
    std::vector<std::unique_ptr<PictureBox>> boxes_;
};

TEST_F(DeviceContextTest, DrawingIntoOneOfTwoSurfacesSharingAPictureLeavesThePictureAndTheOtherAlone) {
    const QImage original = pattern(40, 30);
    const forms::StdPicture picture = forms::StdPicture::fromImage(original);
    PictureBox& a = box();
    PictureBox& b = box();
    a.setPicture(picture);
    b.setPicture(picture);
    // Nothing drawn yet: both show the picture's own pixels.
    ASSERT_EQ(a.surface().persistentImage().constBits(), picture.raster().constBits());
    ASSERT_EQ(b.surface().persistentImage().constBits(), picture.raster().constBits());

    EXPECT_NE(PatBlt(a.hDC(), 0, 0, 10, 10, BLACKNESS), 0);
    EXPECT_NE(StretchBlt(a.hDC(), 20, 0, 20, 15, b.hDC(), 0, 0, 40, 30, SRCCOPY), 0);
    EXPECT_NE(BitBlt(b.hDC(), 5, 5, 10, 10, b.hDC(), 0, 0, SRCCOPY), 0);

    EXPECT_EQ(a.surface().persistentImage().pixel(9, 9), kBlack);
    EXPECT_EQ(a.surface().persistentImage().pixel(21, 1), original.pixel(2, 2));
    EXPECT_EQ(b.surface().persistentImage().pixel(5, 5), original.pixel(0, 0));
    EXPECT_EQ(b.surface().persistentImage().pixel(4, 4), original.pixel(4, 4));
    EXPECT_TRUE(samePixels(picture.raster(), original)) << "the shared picture was drawn on";
}

struct SeeThroughCase {
    const char* name;
    QPoint at;  // the one pixel that is not opaque, in a 13 x 3 picture
};

class SeeThroughTest : public DeviceContextTest, public ::testing::WithParamInterface<SeeThroughCase> {};

// The surfaces share a picture only when every pixel of it is opaque; a
// single transparent pixel anywhere (in the eight-pixel runs the check reads
// at once, or in a row's last few) shows the box's colour through it, in the
// retained image that the blits read.
TEST_P(SeeThroughTest, OnePixelThatIsNotOpaqueShowsTheBoxColourThrough) {
    QImage image = pattern(13, 3);
    image.setPixel(GetParam().at, qRgba(255, 0, 0, 0));
    PictureBox& b = box();
    b.setPicture(forms::StdPicture::fromImage(image));

    const QImage& retained = b.surface().persistentImage();
    EXPECT_FALSE(b.Picture().opaque());
    EXPECT_EQ(retained.pixel(GetParam().at), kGrey);
    EXPECT_EQ(retained.pixel(GetParam().at.x() == 0 ? 1 : 0, 1), image.pixel(GetParam().at.x() == 0 ? 1 : 0, 1));
}

INSTANTIATE_TEST_SUITE_P(Places, SeeThroughTest,
                         ::testing::Values(SeeThroughCase{"first_pixel", {0, 0}},
                                           SeeThroughCase{"end_of_a_run", {7, 1}},
                                           SeeThroughCase{"start_of_the_second_run", {8, 2}},
                                           SeeThroughCase{"last_pixel_of_a_row", {12, 1}}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(DeviceContextTest, ScreenOutputIsLostAtTheNextRepaint) {
    PictureBox& b = box(false);
    b.setPicture(forms::StdPicture::fromImage(pattern(40, 30)));
    const QImage retained = b.surface().persistentImage().copy();

    EXPECT_NE(PatBlt(b.hDC(), 0, 0, 40, 30, WHITENESS), 0);
    EXPECT_EQ(b.surface().screenImage().pixel(20, 20), kWhite);
    EXPECT_TRUE(samePixels(b.surface().persistentImage(), retained));

    b.Refresh();
    EXPECT_TRUE(samePixels(b.surface().screenImage(), retained));
}

TEST_F(DeviceContextTest, RetainedOutputMadeWhileItIsOffShowsAtTheNextRepaint) {
    PictureBox& b = box(true);
    b.setPicture(forms::StdPicture::fromImage(pattern(40, 30)));
    const HDC retainedDc = b.hDC();
    const QImage before = b.surface().persistentImage().copy();
    b.setAutoRedraw(false);

    EXPECT_NE(PatBlt(retainedDc, 0, 0, 40, 30, BLACKNESS), 0);
    EXPECT_TRUE(samePixels(b.surface().screenImage(), before));
    EXPECT_EQ(b.surface().persistentImage().pixel(20, 20), kBlack);

    b.Refresh();
    EXPECT_EQ(b.surface().screenImage().pixel(20, 20), kBlack);
}

TEST_F(DeviceContextTest, PatCopyPaintsWithTheSolidBrushOnly) {
    PictureBox& b = box();
    b.setPixelGeometry(QRect(0, 0, 8, 8));
    b.surface().setFillColor(qRgb(0, 128, 128));
    b.surface().setFillStyle(1);
    EXPECT_NE(PatBlt(b.hDC(), 0, 0, 8, 8, PATCOPY), 0);
    EXPECT_EQ(b.surface().persistentImage().pixel(3, 3), kGrey);
    b.surface().setFillStyle(0);
    EXPECT_NE(PatBlt(b.hDC(), 0, 0, 8, 8, PATCOPY), 0);
    EXPECT_EQ(b.surface().persistentImage().pixel(3, 3), qRgb(0, 128, 128));
    EXPECT_EQ(PatBlt(b.hDC(), 0, 0, 8, 8, 0x00550009), 0) << "PATINVERT is not drawn";
    EXPECT_EQ(PatBlt(0x7777, 0, 0, 8, 8, BLACKNESS), 0) << "an unknown context";
}

struct ResizeCase {
    const char* name;
    std::vector<QSize> sizes;  // the client sizes after the drawing, in order
    QSize kept;                // what is left of the drawing at the last size
};

class ResizeTest : public DeviceContextTest, public ::testing::WithParamInterface<ResizeCase> {};

// What was drawn over the whole 40 × 30 area stays, cut to the smallest
// width and height the surface had since; the rest shows the background.
TEST_P(ResizeTest, RetainedImageKeepsTheDrawingCutToTheSmallestSizeSince) {
    const ResizeCase& c = GetParam();
    PictureBox& b = box();
    b.setAutoSize(false);
    b.setPixelGeometry(QRect(0, 0, 40, 30));
    ASSERT_NE(PatBlt(b.hDC(), 0, 0, 40, 30, BLACKNESS), 0);
    for (const QSize& s : c.sizes) b.setPixelGeometry(QRect(QPoint(0, 0), s));

    const QImage& retained = b.surface().persistentImage();
    ASSERT_EQ(retained.size(), c.sizes.back());
    for (int y = 0; y < retained.height(); ++y)
        for (int x = 0; x < retained.width(); ++x) {
            const QRgb expected = x < c.kept.width() && y < c.kept.height() ? kBlack : kGrey;
            ASSERT_EQ(retained.pixel(x, y), expected) << "at " << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ResizeTest,
    ::testing::Values(ResizeCase{"grow", {{50, 40}}, {40, 30}}, ResizeCase{"shrink", {{25, 20}}, {25, 20}},
                      ResizeCase{"shrink_then_grow", {{20, 30}, {50, 30}, {50, 45}}, {20, 30}},
                      ResizeCase{"narrower_then_lower", {{30, 30}, {30, 10}, {40, 30}}, {30, 10}},
                      ResizeCase{"to_nothing_and_back", {{0, 0}, {40, 30}}, {0, 0}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace kestrelle
