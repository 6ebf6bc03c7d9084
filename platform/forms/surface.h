// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A drawing surface: the client area of a picture box or of a form. It holds
// a picture (drawn as its background), a retained image that can be switched
// on and off, and what it shows on the screen.
//
// While the retained image is on, drawing goes into it and the surface
// repaints itself from it. While it is off, drawing goes straight to the
// screen image and is lost at the next repaint (a resize, Refresh, Cls, a new
// picture or background colour), which puts the retained image back: output
// made while it was on stays as the background.
//
// Memory. Images are built when something first needs them (a device
// context, the paint, Image()), at the size the surface has then, so a
// surface resized several times in a row is allocated once. A retained image
// with nothing drawn on it is the picture itself when the picture is opaque
// and exactly the client size: the surfaces that show one picture share its
// pixels (QImage's implicit sharing), and the first drawing makes a copy.
// The screen image shares the retained image until something is drawn on the
// screen alone.

#include "platform/forms/handles.h"
#include "platform/forms/std_picture.h"

#include <QFont>
#include <QImage>
#include <QRgb>
#include <QString>

class QPainter;
class QWidget;

namespace kestrelle::forms {

class Surface {
public:
    explicit Surface(QWidget& widget);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // The owner tells the surface its client size (pixels) whenever it changes.
    void setClientSize(QSize size);
    QSize clientSize() const { return size_; }

    QRgb BackColor() const { return back_; }
    void setBackColor(QRgb color);  // erases what was drawn
    QRgb ForeColor() const { return fore_; }
    void setForeColor(QRgb color) { fore_ = color; }
    QRgb FillColor() const { return fill_; }
    void setFillColor(QRgb color) { fill_ = color; }
    int FillStyle() const { return fillStyle_; }  // 0 solid, 1 transparent
    void setFillStyle(int style) { fillStyle_ = style; }
    const QFont& Font() const { return font_; }
    void setFont(const QFont& font) { font_ = font; }

    bool AutoRedraw() const { return autoRedraw_; }
    void setAutoRedraw(bool on);

    const StdPicture& Picture() const { return picture_; }
    // A new picture becomes the background; what was drawn is erased.
    void setPicture(const StdPicture& picture);
    // The retained image as a picture (sharing its pixels).
    StdPicture Image() const;

    // The device context: the retained image's while it is on, the screen's
    // while it is off.
    HDC hDC() const { return autoRedraw_ ? persistentDc_ : screenDc_; }

    // Erases what was drawn, keeps the picture; the print position goes home.
    void Cls();
    // Prints a line of text at the print position in the text colour.
    void Print(const QString& text);
    // Presents the retained image (output drawn on the screen alone is lost).
    void Refresh();

    // For device contexts. The image a context draws into, at the client
    // size; call drawn() once the drawing is done.
    QImage& drawingImage(bool screen);
    // The image a context reads from.
    const QImage& readingImage(bool screen) const { return screen ? screenImage() : persistentImage(); }
    const QImage& persistentImage() const;
    const QImage& screenImage() const;
    // Something was drawn into the image of a context: show it.
    void drawn();
    // Paints what the surface shows into the owner's client rectangle, the
    // part of it within `exposed` (the owner's coordinates; all of it when
    // invalid). At a whole device pixel ratio each pixel is a square of whole
    // device pixels. At a fractional one (1.25, 1.5, 1.75) Qt's nearest
    // neighbour would make some pixels one device pixel wide and others two
    // (an icon's lines uneven): each pixel is made a square of the next whole
    // number of device pixels and the whole reduced smoothly to the ratio, so
    // every pixel takes the same room, its edges a little soft.
    void paint(QPainter& painter, const QPoint& clientOrigin, const QRect& exposed = QRect()) const;

private:
    QImage background() const;
    void dropDrawing();
    void repaintFromRetained();

    QWidget& widget_;
    QSize size_{0, 0};
    // The retained image. While retainedCurrent_ is false it is out of date
    // (the size, picture or colour changed) and is built again on first use:
    // the background at size_, with the top-left keptSize_ of what was drawn
    // in it (retainedDrawn_) laid over.
    mutable QImage persistent_;
    mutable bool retainedCurrent_ = false;
    bool retainedDrawn_ = false;
    QSize keptSize_{0, 0};
    // What the screen shows when it differs from the retained image: output
    // drawn while the retained image was off, until the next repaint.
    QImage screen_;
    bool screenOwn_ = false;
    StdPicture picture_;
    QRgb back_ = qRgb(192, 192, 192);
    QRgb fore_ = qRgb(0, 0, 0);
    QRgb fill_ = qRgb(0, 0, 0);
    int fillStyle_ = 1;
    QFont font_;
    bool autoRedraw_ = false;
    double currentX_ = 0;
    double currentY_ = 0;
    HDC persistentDc_ = 0;
    HDC screenDc_ = 0;
};

}  // namespace kestrelle::forms
