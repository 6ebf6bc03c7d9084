// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview/form2.h"

#include "app/artwork/artwork.h"
#include "app/program.h"
#include "main_window/catalogue.h"
#include "main_window/form3.h"
#include "platform/forms/off_thread.h"
#include "platform/forms/runtime.h"
#include "platform/forms/twips.h"
#include "platform/gdi/gdi_functions.h"
#include "preview/handoff.h"
#include "preview/preview.h"

#include <cmath>

namespace kestrelle {

using namespace forms;

namespace {
// Shows the preview in a window tied to the main one and turns a mouse drag into a live stretch of
// the picture. A press stops Timer1 and switches DestinationPic to drawing on the screen; moves
// limit the pointer position and hand it to StretchPreview as the new size; the release copies the
// screen pixels into the retained image, from which RenderDesktopPreview composes the window.
// Dragging lets moves through, and Stretching keeps events handled by DoEvents from re-entering
// the stretch.
constexpr double kLargestArea = 180000.0;  // square pixels
constexpr int kSmallestSide = 6;           // pixels
constexpr double kOverlapTwips = 15.0;

FormDesign design() {
    FormDesign d;
    d.caption = "Image Preview Viewer";
    d.border = BorderStyle::FixedSingle;
    d.controlBox = true;
    d.minButton = true;
    d.maxButton = false;
    d.clientLeft = 1605;
    d.clientTop = 4875;
    d.clientWidth = 5130;
    d.clientHeight = 2280;
    d.scaleMode = kScalePixels;
    d.backColor = qRgb(192, 192, 192);
    d.icon = artwork::viewerIcon();
    return d;
}

PictureBoxDesign pictureDesign() {
    PictureBoxDesign d;
    d.borderStyle = 0;
    d.autoSize = true;
    d.scaleMode = kScalePixels;
    d.backColor = qRgb(192, 192, 192);
    d.foreColor = qRgb(255, 255, 255);
    return d;
}
}  // namespace

Form2::Form2() : Form("Form2", design()), DestinationPic(*this, "DestinationPic", {-4080, -1920, 9135, 4095}, 0, pictureDesign()) {
    setAutoRedraw(true);
    client().setFillStyle(0);
    DestinationPic.setAccessibleName("Desktop preview");
    // The brush StretchPreview paints the box's uncovered edge with.
    DestinationPic.surface().setFillStyle(0);
    DestinationPic.surface().setFillColor(DestinationPic.BackColor());
    applyTabOrder();
    LoadEvent = [this] { Form_Load(); };
    ResizeEvent = [this] { Form_Resize(); };
    UnloadEvent = [this](int& cancel) { Form_Unload(cancel); };
    // Closing the viewer ends the program even while a picture loads.
    forms::endProgramOnCloseDuringWork(*window());
    DblClickEvent = [this] { Form_DblClick(); };
    DestinationPic.MouseDown = [this](int b, int s, float x, float y) { DestinationPic_MouseDown(b, s, x, y); };
    DestinationPic.MouseMove = [this](int b, int s, float x, float y) { DestinationPic_MouseMove(b, s, x, y); };
    DestinationPic.MouseUp = [this](int b, int s, float x, float y) { DestinationPic_MouseUp(b, s, x, y); };
}

void Form2::Form_Load() {
    Form3& f3 = form3();
    setLeft(f3.Left());
    setWidth(f3.Width());
    // Sits right below the main window, overlapping it by 15 twips so that no gap shows between
    // them.
    setTop(f3.Top() + f3.Height() - kOverlapTwips);
}

void Form2::Form_Resize() {
    // The viewer does not stay minimised itself: it hides, goes back to the normal state and
    // minimises the main window instead.
    if (WindowState() == kStateMinimized) {
        Hide();
        setWindowState(kStateNormal);
        form3().setWindowState(kStateMinimized);
    } else {
        Show();
    }
    if (program().StartingUp == False) RenderDesktopPreview();
}

void Form2::Form_Unload(int& cancel) {
    (void)cancel;
    End();
}

void Form2::Form_DblClick() {
    if (form3().ShowAllFiles.Value() == 0) HandOffSelectedFile();
    else HandOffSelectedEntry();
}

void Form2::DestinationPic_MouseDown(int button, int shift, float x, float y) {
    (void)button;
    // The classic stretch: a scaled placement gives way to centred or tiled
    // at the dragged size, so that the viewer shows what will be installed.
    if (program().Scaling != WallpaperScaling::None) {
        program().Scaling = WallpaperScaling::None;
        DestinationPic.setPicture(form3().Picture1.Picture());
    }
    form3().Timer1.setEnabled(false);
    Dragging = True;
    DestinationPic.setAutoRedraw(false);
    if (program().PreviewIsMetafile == False) StretchPreview(roundHalfEven(x), roundHalfEven(y), shift);
}

void Form2::DestinationPic_MouseMove(int button, int shift, float x, float y) {
    (void)button;
    if (Dragging == False) return;
    double X = x;
    double Y = y;
    // x counts from the box's left edge, so Left + X is the place in the viewer. With Left 100 and
    // ScaleWidth 342, an x of 300 is cut to 242.
    if (DestinationPic.Left() + X > ScaleWidth()) X = ScaleWidth() - DestinationPic.Left();
    if (DestinationPic.Top() + Y > ScaleHeight()) Y = ScaleHeight() - DestinationPic.Top();
    if (X * Y > kLargestArea) {
        // Same proportions, area exactly the largest allowed.
        Y = std::sqrt(kLargestArea * Y / X);
        X = kLargestArea / Y;
    }
    StretchPreview(roundHalfEven(X), roundHalfEven(Y), shift);
}

void Form2::DestinationPic_MouseUp(int button, int shift, float x, float y) {
    // Cleared so that the last move below is not turned away by StretchPreview; Dragging must stay
    // True until that move is done.
    Stretching = False;
    DoEvents();
    if (program().PreviewIsMetafile == False) DestinationPic_MouseMove(button, shift, x, y);
    Dragging = False;
    // Make what the drag drew on the screen the retained image.
    const HDC screen = DestinationPic.hDC();
    // The order matters: hDC read before this call is the screen, read after it the retained image
    // that the copy fills.
    DestinationPic.setAutoRedraw(true);
    const HDC retained = DestinationPic.hDC();
    DoEvents();
    BitBlt(retained, 0, 0, roundHalfEven(DestinationPic.Width()), roundHalfEven(DestinationPic.Height()), screen, 0, 0,
           SRCCOPY);
    DoEvents();
    RenderDesktopPreview();
    form3().Timer1.setEnabled(true);
}

void Form2::StretchPreview(int width, int height, int keepProportions) {
    if (Stretching != False) return;
    Stretching = True;
    int w = width;
    int h = height;
    Form3& f3 = form3();
    const double naturalWidth = f3.Picture1.Width();
    const double naturalHeight = f3.Picture1.Height();
    // Keep the picture's proportions: the largest box of them inside w x h.
    // A picture without height has no proportions to keep.
    if (keepProportions != 0 && naturalHeight > 0 && naturalWidth > 0) {
        const double r = naturalWidth / naturalHeight;
        // With r = 2, a request of 101 x 100 first gives h = 50 (50.5 rounded to even), then w =
        // 100. At most one side is really cut; the second test also evens out the rounding of the
        // first.
        if (w < r * h) h = roundHalfEven(w / r);
        if (r * h < w) w = roundHalfEven(h * r);
    }
    // Comes after the fitting, so a very narrow picture may lose its proportions here. It also
    // catches negative sizes from a pointer left of or above the box.
    if (w < kSmallestSide) w = kSmallestSide;
    if (h < kSmallestSide) h = kSmallestSide;
    DestinationPic.setWidth(w);
    DestinationPic.setHeight(h);
    if (program().PreviewIsMetafile != False) {
        DestinationPic.setAutoSize(false);
        DestinationPic.setPicture(f3.Picture1.Picture());
    } else {
        // Lets the resize paint itself now, so that it cannot paint over the stretched picture
        // afterwards.
        DoEvents();
        // The stretch leaves the box's last column and row to its own
        // colour. The resize has just shown the natural picture there, which
        // the release would capture into the tiles and the wallpaper.
        const HDC box = DestinationPic.hDC();
        PatBlt(box, w - 1, 0, 1, h, PATCOPY);
        PatBlt(box, 0, h - 1, w, 1, PATCOPY);
        StretchBlt(box, 0, 0, w - 1, h - 1, f3.Picture1.hDC(), 0, 0, roundHalfEven(naturalWidth),
                   roundHalfEven(naturalHeight), SRCCOPY);
        DoEvents();
    }
    Stretching = False;
}

}  // namespace kestrelle
