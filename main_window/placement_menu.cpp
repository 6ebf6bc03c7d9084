// SPDX-License-Identifier: GPL-3.0-or-later
// The placement menu: the right button on the "Tile" check box, or Shift+F10
// or the menu key while a window of the program is active, opens a menu of
// the wallpaper's placements, the current one marked:
//
//   Centre, Tile         the classic two, the check box's two values
//   Fit, Fill, Stretch   the picture scaled to each monitor
//   Span                 one picture across every monitor (with two or more)
//   ---
//   Today's picture formats (PNG, JPEG, WebP, GIF, TIFF)
//
// The viewer shows the choice at once; "Change Kestrelle" records it in
// WIN.INI ([Desktop] WallpaperStyle beside TileWallPaper) and installs it.
// The last item adds or removes WIN.INI's [Kestrelle] ExtraPictures entry
// and lists the folder again.

#include "app/program.h"
#include "main_window/catalogue.h"
#include "main_window/extra_pictures.h"
#include "main_window/form3.h"
#include "platform/forms/popup_menu.h"
#include "platform/forms/runtime.h"
#include "platform/forms/std_picture.h"
#include "platform/host/host.h"
#include "platform/kernel/profile.h"
#include "platform/picture/picture.h"
#include "preview/form2.h"
#include "preview/preview.h"

#include <QWidget>

namespace kestrelle {

using namespace forms;

void Form3::TileChecked_ContextMenu(QPoint at) { ShowPlacementMenu(at); }

void Form3::ShowPlacementMenu(QPoint at) {
    const WallpaperScaling scaling = program().Scaling;
    const bool classic = scaling == WallpaperScaling::None;
    auto placement = [&](const char* caption, WallpaperScaling chosen, bool checked, int tile) {
        MenuItem item;
        item.caption = caption;
        item.radio = true;
        item.checked = checked;
        item.Click = [this, chosen, tile] { ChoosePlacement(chosen, tile); };
        return item;
    };
    std::vector<MenuItem> items = {
        placement("&Centre", WallpaperScaling::None, classic && TileChecked.Value() == 0, 0),
        placement("&Tile", WallpaperScaling::None, classic && TileChecked.Value() != 0, 1),
        placement("F&it", WallpaperScaling::Fit, scaling == WallpaperScaling::Fit, 0),
        placement("&Fill", WallpaperScaling::Fill, scaling == WallpaperScaling::Fill, 0),
        placement("&Stretch", WallpaperScaling::Stretch, scaling == WallpaperScaling::Stretch, 0),
        placement("S&pan", WallpaperScaling::Span, scaling == WallpaperScaling::Span, 0),
    };
    // One picture across the monitors means something only with two.
    items.back().visible = host().monitors().size() > 1 || scaling == WallpaperScaling::Span;
    MenuItem formats;
    formats.caption = "Today's picture fo&rmats (PNG, JPEG, WebP, GIF, TIFF)";
    formats.checked = !ExtraPictures().empty();
    formats.separatorBefore = true;
    formats.Click = [this] { ExtraPicturesItem_Click(); };
    items.push_back(formats);
    PopupMenu(*TileChecked.widget(), items, "Wallpaper placement", at);
}

void Form3::ChoosePlacement(WallpaperScaling scaling, int tile) {
    const bool wasScaled = program().Scaling != WallpaperScaling::None;
    if (scaling == WallpaperScaling::None && wasScaled) UseClassicPlacement();
    program().Scaling = scaling;
    if (TileChecked.Value() != tile) {
        // Its Click composes the viewer anew.
        choosingPlacement_ = true;
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{choosingPlacement_};
        TileChecked.setValue(tile);
        return;
    }
    RenderDesktopPreview();
    ApplyPreviewFrame();
}

void Form3::UseClassicPlacement() {
    if (program().Scaling == WallpaperScaling::None) return;
    program().Scaling = WallpaperScaling::None;
    // The viewer's box showed the scaled picture: it shows the loaded one
    // at its natural size again, as after a load.
    PictureBox& pic = form2().DestinationPic;
    pic.setAutoRedraw(true);
    pic.Cls();
    pic.setAutoSize(true);
    pic.setPicture(Picture1.Picture());
    pic.setAutoSize(false);
}

void Form3::ExtraPicturesItem_Click() {
    const bool on = ExtraPictures().empty();
    const Status written =
        on ? writeProfileString("Kestrelle", "ExtraPictures", kTodaysPictures) : removeProfileString("Kestrelle", "ExtraPictures");
    if (!written) {
        MsgBox("Can't change today's picture formats in " + profileNameForUser() + ": " + written.error().message +
                   " The file list is as it was.",
               kOkOnly);
        return;
    }
    // The lists show, and the loader reads, what the entry now says.
    setPictureReaders(ExtraPictures().empty() ? picture::Readers::Classic : picture::Readers::WithQt);
    const std::string shown = File1.FileName();
    File1.setPattern(ListPattern(kBrowsePattern));
    File2.setPattern(ListPattern(kCataloguePattern));
    // The file selected stays selected (and is previewed again, as when the
    // user comes back to the program) while it is still listed.
    if (!shown.empty()) SelectFileByName(shown);
    if (ShowAllFiles.Value() != 0) BuildCatalogue();
}

}  // namespace kestrelle
