// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A message box as the classic system showed one: an icon, the text beside
// it (always plain text, broken at word boundaries within five eighths of the
// screen's width), and a centred row of buttons. It takes its final size
// before it is shown, is centred at that size on the screen of the active
// window, and lies wholly on that screen whatever its text.

#include "platform/host/host.h"

#include <QDialog>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

class QLabel;
class QPushButton;
class QScreen;

namespace kestrelle {

// Where the outer top-left corner of a window of this outer size goes on a
// screen's free area: centred, then moved so that it lies wholly on the
// area; a window larger than the area starts at its top left corner.
QPoint placeOnScreen(const QSize& outer, const QRect& available);

// The part of a screen a message box lays itself out in: the screen's free
// area, its whole area when the free area is empty, and when the screen has
// no size at all (an X server whose every output is off: Qt keeps a screen
// of 0 × 0) the classic 640 × 480, so that the text is never cut to a line.
QRect messageArea(const QRect& available, const QRect& whole);

class MessageBoxWindow : public QDialog {
    Q_OBJECT
public:
    // Laid out at its final size for the screen it will show on.
    MessageBoxWindow(const MessageBoxRequest& request, QScreen* screen);

    // Centres the box on its screen, allowing for the window manager's frame
    // around it.
    void place(const QMargins& frame);
    // Shows it modal and waits: the button chosen, or what closing it means
    // (Cancel where there is one, else No, else its only button).
    MessageAnswer ask();

    // The text as the box shows it, and the rectangle it is drawn in.
    const QString& text() const { return text_; }
    QRect textRect() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Choice {
        QPushButton* button;
        MessageAnswer answer;
    };
    QScreen* screen_;
    QString text_;
    QLabel* textArea_;
    std::vector<Choice> choices_;
    MessageAnswer closing_;
    MessageAnswer chosen_;
};

}  // namespace kestrelle
