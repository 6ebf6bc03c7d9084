// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview/preview.h"

#include "app/program.h"
#include "main_window/form3.h"
#include "platform/forms/errors.h"
#include "platform/forms/runtime.h"
#include "platform/forms/twips.h"
#include "platform/gdi/gdi_functions.h"
#include "platform/forms/std_picture.h"
#include "platform/user/desktop_color.h"
#include "platform/wallpaper/placement.h"
#include "preview/form2.h"

#include <algorithm>
#include <cstdint>

namespace kestrelle {

using namespace forms;

namespace {
// Brings a picture file into the main window's Picture1, copies it from there into the viewer's
// DestinationPic, and composes the viewer as scaled, centred or tiled. Picture1 holds the unscaled
// picture, and scaled renderings start from it, so repeated rendering does not scale an already
// scaled image. The steps share state through program(): loading records the source path and
// whether it is a metafile, and rendering records PreviewLeft and PreviewTop. ApplyPreviewFrame
// places the frame from those two, so it has to run after RenderDesktopPreview.
bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A 16-bit integer from a rounded value, as the classic assignment made it.
std::int16_t toInteger(double value) {
    // The clamp comes before the cast, so a value out of range sticks at the limit: 40000 becomes
    // 32767, where a bare cast would wrap it to -25536.
    return static_cast<std::int16_t>(std::clamp(roundHalfEven(value), -32768, 32767));
}

}  // namespace

void LoadPreviewPicture(const std::string& folder, const std::string& fileName) {
    Form3& f3 = form3();
    PictureBox& pic = form2().DestinationPic;
    f3.Picture1.setAutoRedraw(true);
    f3.Picture1.Cls();
    pic.setAutoRedraw(true);
    pic.Cls();

    {
        ErrorResume resume;
        const std::string path = endsWith(folder, "\\") ? folder + fileName : folder + "\\" + fileName;
        resume([&] { f3.Picture1.setPicture(LoadPicture(path)); });
        program().PreviewIsMetafile = endsWith(fileName, ".wmf") ? True : False;
        if (Err().Number != 0) MsgBox("Can't load that picture.", kOkOnly);
        else program().PreviewSource = path;
    }

    pic.setAutoSize(true);
    pic.setPicture(f3.Picture1.Picture());
    pic.setAutoSize(false);
}

void RenderDesktopPreview() {
    Form3& f3 = form3();
    Form2& f2 = form2();
    PictureBox& pic = f2.DestinationPic;
    const int savedPointer = Screen().MousePointer();
    Screen().setMousePointer(kPointerHourglass);

    // Both scale modes go to pixels before any size is read, because the sizes are passed on to
    // PatBlt and BitBlt as pixel counts.
    pic.setScaleMode(kScalePixels);
    f2.setScaleMode(kScalePixels);
    const int w = roundHalfEven(pic.ScaleWidth());
    const int h = roundHalfEven(pic.ScaleHeight());
    const HDC src = pic.hDC();
    const int W = roundHalfEven(f2.ScaleWidth());
    const int H = roundHalfEven(f2.ScaleHeight());
    const int cx = roundHalfEven(W / 2.0);
    const int cy = roundHalfEven(H / 2.0);

    ProgramState& p = program();
    const QImage natural =
        p.Scaling == WallpaperScaling::None ? QImage() : f3.Picture1.Picture().raster();
    if (!natural.isNull()) {
        // A scaled placement: the viewer is the screen. Fit, fill and
        // stretch scale the picture to the viewer's box as they would to a
        // monitor of that shape; span, across one screen, is fill there.
        const WallpaperScaling shown = p.Scaling == WallpaperScaling::Span ? WallpaperScaling::Fill : p.Scaling;
        const wallpaper::Placed placed = wallpaper::placeScaled(natural, QSize(W, H), shown);
        p.PreviewLeft = toInteger(placed.at.x());
        p.PreviewTop = toInteger(placed.at.y());
        f2.client().setForeColor(f2.BackColor());
        f2.client().setFillColor(f2.BackColor());
        // PATCOPY paints with the current brush, so the fill colour has to be set first. Covering
        // the whole client area removes what an earlier composition, such as tiles, left round the
        // picture.
        PatBlt(f2.hDC(), 0, 0, W, H, PATCOPY);
        // The box takes the scaled picture's size, and its frame round it.
        pic.setAutoRedraw(true);
        pic.Cls();
        pic.setAutoSize(true);
        pic.setPicture(StdPicture::fromImage(placed.image));
        pic.setAutoSize(false);
        pic.Move(p.PreviewLeft, p.PreviewTop);
    } else if (f3.TileChecked.Value() == 0) {
        // With W = 300 and w = 120, cx is 150 and the left edge 90. A picture wider than the
        // viewer gets a negative edge (w = 400 gives -50) and overhangs both sides equally.
        p.PreviewLeft = toInteger(cx - w / 2.0);
        p.PreviewTop = toInteger(cy - h / 2.0);
        f2.client().setForeColor(f2.BackColor());
        f2.client().setFillColor(f2.BackColor());
        PatBlt(f2.hDC(), 0, 0, W, H, PATCOPY);
        pic.Move(p.PreviewLeft, p.PreviewTop);
    } else {
        p.PreviewLeft = 0;
        p.PreviewTop = 0;
        f2.setAutoRedraw(true);
        const HDC dc = f2.hDC();
        // A zero width or height would leave a loop step of 0 and the loops would never end. With
        // W = 300 and w = 120 the tiles start at 0, 120 and 240, and the last is cut off at the
        // viewer's edge.
        if (h > 0 && w > 0) {
            for (int y = 0; y < H; y += h) {
                for (int x = 0; x < W; x += w) BitBlt(dc, x, y, w, h, src, 0, 0, SRCCOPY);
            }
        } else {
            f2.client().Cls();
            f2.client().Print(QStringLiteral("?!"));
        }
    }
    f2.client().Refresh();
    Screen().setMousePointer(savedPointer);
}

void ReadDesktopColor() {
    // The desktop's own reading of WIN.INI, so the viewer shows the colour
    // the wallpaper is set on.
    form2().setBackColor(desktopBackgroundColor());
}

void ApplyPreviewFrame() {
    PictureBox& pic = form2().DestinationPic;
    const ProgramState& p = program();
    if (form3().ResizableChecked.Value() != 0) {
        // The box moves one pixel up and left to make room for its border, so the picture inside
        // keeps its place: a PreviewLeft of 90 puts the box at 89.
        pic.Move(p.PreviewLeft - 1, p.PreviewTop - 1);
        pic.setBorderStyle(1);
    } else {
        pic.setBorderStyle(0);
    }
}

}  // namespace kestrelle
