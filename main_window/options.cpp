// SPDX-License-Identifier: GPL-3.0-or-later
// The two options of the desktop preview: "Tile" composes the viewer again,
// tiled or centred (and leaves a placement of the placement menu's); "Resizable" puts a one-pixel frame round the picture in
// the viewer, or takes it away, keeping the picture where it is.

#include "app/program.h"
#include "main_window/form3.h"
#include "platform/forms/picture_box.h"
#include "preview/form2.h"
#include "preview/preview.h"

namespace kestrelle {

using namespace forms;

void Form3::ResizableChecked_Click() {
    PictureBox& pic = form2().DestinationPic;
    if (ResizableChecked.Value() != 0) {
        pic.setWidth(pic.Width() + 2);
        pic.setHeight(pic.Height() + 2);
        pic.setTop(pic.Top() - 1);
        pic.setLeft(pic.Left() - 1);
    } else {
        // The border goes first (keeping the outer size), so the client area
        // never shrinks under the interior: a stretched picture would lose
        // its last columns and rows to the natural one.
        pic.setBorderStyle(0);
        pic.setWidth(pic.Width() - 2);
        pic.setHeight(pic.Height() - 2);
        pic.setTop(pic.Top() + 1);
        pic.setLeft(pic.Left() + 1);
    }
    ApplyPreviewFrame();
    RenderDesktopPreview();
}

void Form3::TileChecked_Click() {
    // The check box holds the classic two: a click on it leaves a scaled
    // placement, unless the placement menu is the one setting it.
    if (!choosingPlacement_) UseClassicPlacement();
    RenderDesktopPreview();
    ApplyPreviewFrame();
}

}  // namespace kestrelle
