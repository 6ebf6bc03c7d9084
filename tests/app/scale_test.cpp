// SPDX-License-Identifier: GPL-3.0-or-later
// The main window at twice the scale (QT_SCALE_FACTOR=2, what a 200 %
// desktop asks for): wherever there is text, the window is the window at
// scale 1 blown up by two, so the classic face grows with the layout
// instead of keeping its 13-pixel glyphs on doubled spacing.

#include "main_window/form3.h"
#include "tests/support/program_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListView>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>

namespace kestrelle::testing {
namespace {

// Set before main() creates the application, for this test program only.
const bool kScaledTwice = qputenv("QT_SCALE_FACTOR", "2");

class ScaleTest : public ProgramTest {};

// Where a control shows its text, in its own logical coordinates: inside
// the frame or bevel that the style draws with one-device-pixel lines.
QRect textPlace(const forms::Control& control) {
    QWidget* w = control.widget();
    if (auto* box = qobject_cast<QCheckBox*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(box);
        opt.text = box->text();
        return box->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, box);
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        return combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo)
            .adjusted(1, 1, -1, -1);
    }
    if (auto* list = qobject_cast<QListView*>(w)) return list->viewport()->geometry();
    return w->rect().adjusted(3, 3, -3, -3);
}

TEST_F(ScaleTest, TheTextIsTheScaleOneTextBlownUpByTwo) {
    writeBitmap("pics/a.bmp", pattern(20, 10));
    writeBitmap("pics/b.bmp", pattern(31, 12));
    std::filesystem::create_directories(driveC_ / "pics" / "holiday");
    startProgram();
    Form3& f3 = form3();
    ASSERT_DOUBLE_EQ(f3.window()->devicePixelRatioF(), 2.0) << "QT_SCALE_FACTOR=2 did not take";
    // No focus marks: they are drawn one device pixel wide at any scale.
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();

    // What the screen shows at scale 2, and the same window painted at 1.
    const QImage twice = f3.window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QImage once(f3.window()->size(), QImage::Format_RGB32);
    once.setDevicePixelRatio(1);
    {
        QPainter p(&once);
        f3.window()->render(&p);
    }
    ASSERT_EQ(twice.size(), once.size() * 2);
    const QImage blownUp = once.scaled(once.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);

    for (const forms::Control* c :
         {static_cast<const forms::Control*>(&f3.Drive1), static_cast<const forms::Control*>(&f3.Dir1),
          static_cast<const forms::Control*>(&f3.File1), static_cast<const forms::Control*>(&f3.Command1),
          static_cast<const forms::Control*>(&f3.Command3), static_cast<const forms::Control*>(&f3.Label4),
          static_cast<const forms::Control*>(&f3.Label2), static_cast<const forms::Control*>(&f3.Label3),
          static_cast<const forms::Control*>(&f3.ShowAllFiles), static_cast<const forms::Control*>(&f3.TileChecked),
          static_cast<const forms::Control*>(&f3.ResizableChecked)}) {
        SCOPED_TRACE(c->Name());
        const QRect place = textPlace(*c).translated(c->widget()->pos());
        const QRect device(place.topLeft() * 2, place.size() * 2);
        int differing = 0, dark = 0;
        for (int y = device.top(); y <= device.bottom(); ++y) {
            for (int x = device.left(); x <= device.right(); ++x) {
                if (twice.pixel(x, y) != blownUp.pixel(x, y)) ++differing;
                if (qGray(twice.pixel(x, y)) < 100) ++dark;
            }
        }
        EXPECT_GT(dark, 0) << "no text drawn there";
        // Within a tolerance of a few stray pixels of the style's own.
        EXPECT_LE(differing, device.width() * device.height() / 100)
            << differing << " of " << device.width() * device.height() << " device pixels differ";
    }
}

}  // namespace
}  // namespace kestrelle::testing
