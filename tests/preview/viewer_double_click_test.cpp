// SPDX-License-Identifier: GPL-3.0-or-later
// A double click on the viewer, through the viewer's window as the window
// system delivers it (Qt makes the double click of two presses close in time
// and place). The viewer's Paintbrush trigger counts it only when both
// presses land on the viewer itself, outside the picture: a press on the
// picture stretches it to the pointer, so the second press of a double
// click there lands beside the picture it has shrunk.

#include "tests/preview/preview_fixture.h"

#include <QTest>
#include <QWindow>

namespace kestrelle::testing {
namespace {

struct DoubleClickCase {
    const char* name;
    QPoint at;        // in the viewer's client area
    bool handsOff;    // the Paintbrush hand-off starts (a message or a program started)
    QSize boxAfter;   // DestinationPic's outer size afterwards
};
void PrintTo(const DoubleClickCase& c, std::ostream* os) { *os << c.name; }

class ViewerDoubleClickTest : public PreviewTest, public ::testing::WithParamInterface<DoubleClickCase> {};

TEST_P(ViewerDoubleClickTest, CountsOnlyWhenBothPressesLandOnTheViewer) {
    const DoubleClickCase& c = GetParam();
    // 120 x 80, tiled with the frame at start: DestinationPic is 122 x 82 at -1,-1.
    startWith(quadrants(120, 80));
    QWindow* viewer = form2().window()->windowHandle();
    ASSERT_NE(viewer, nullptr);
    ASSERT_EQ(boxGeometry(), QRect(-1, -1, 122, 82));

    QTest::mouseDClick(viewer, Qt::LeftButton, {}, c.at);
    QCoreApplication::processEvents();

    EXPECT_EQ(!host_->messageBoxes.empty() || !host_->launches.empty(), c.handsOff)
        << host_->messageBoxes.size() << " messages, " << host_->launches.size() << " programs started";
    EXPECT_EQ(boxGeometry().size(), c.boxAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Viewer, ViewerDoubleClickTest,
    ::testing::Values(
        // The first press stretches the picture to 15 x 10; the second lands
        // beside it, on the viewer, and is no double click of the viewer's.
        DoubleClickCase{"NearThePicturesTopLeftCorner", {15, 10}, false, {15, 10}},
        DoubleClickCase{"InsideThePicture", {60, 40}, false, {60, 40}},
        // Both presses on the viewer itself.
        DoubleClickCase{"OutsideThePicture", {250, 120}, true, {122, 82}}),
    RowName());

}  // namespace
}  // namespace kestrelle::testing
