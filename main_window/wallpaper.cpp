// SPDX-License-Identifier: GPL-3.0-or-later
// "Change Kestrelle": the picture the viewer shows becomes the desktop
// wallpaper. It is copied into the hidden Picture2, written as RIZOZIRE.BMP
// in the Windows directory, the tiling choice goes to WIN.INI, and the
// system sets the file as the wallpaper.
//
// The change is made whole or not at all. Every step that fails is reported
// to the user, and what the steps before it changed is put back: the bitmap
// that stood there before, WIN.INI as it was. A desktop that cannot be set
// here at all, or whose component is not running, is the exception: the
// bitmap and WIN.INI keep the new choice, for the user to pick the file in
// the desktop's own settings or to see when the desktop starts. So is a
// login entry that cannot be written: the desktop shows the new wallpaper,
// and the message says that it will not come back at the next login.

#include "app/program.h"
#include "main_window/form3.h"
#include "main_window/rotation.h"
#include "main_window/wallpaper.h"
#include "platform/common/file_restore_point.h"
#include "platform/files/dos_path.h"
#include "platform/files/drive_map.h"
#include "platform/forms/errors.h"
#include "platform/forms/runtime.h"
#include "platform/forms/std_picture.h"
#include "platform/host/host.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/profile_snapshot.h"
#include "platform/kernel/windows_directory.h"
#include "platform/user/system_parameters.h"
#include "platform/user/wallpaper_style.h"
#include "platform/wallpaper/placement.h"
#include "preview/form2.h"

#include <algorithm>
#include <optional>

namespace kestrelle {

using namespace forms;

namespace {

constexpr const char* kNoPicture =
    "No picture is chosen. Choose a picture in the file list first; the wallpaper was not changed.";
constexpr const char* kNothingChanged = "The wallpaper bitmap and WIN.INI are as they were.";

// A reason as the end of a sentence.
std::string sentence(const std::string& text) {
    if (!text.empty() && (text.back() == '.' || text.back() == '!' || text.back() == '?')) return text;
    return text + ".";
}

// What the user reads after a failure: the failure, and what became of the
// earlier steps.
std::string failure(const std::string& what, const std::string& reason, const std::vector<std::string>& undoFailures) {
    std::string text = what + ": " + sentence(reason);
    if (undoFailures.empty()) return text + " " + kNothingChanged;
    for (const auto& undo : undoFailures) text += " " + sentence(undo);
    return text;
}

}  // namespace

Status InstallViewerPicture() {
    Form3& f = form3();
    auto report = [](const std::string& text) -> Status { return makeError(text); };

    // Without a picture the viewer's box holds only its grey background,
    // which is not made anyone's wallpaper.
    PictureBox& viewerPicture = form2().DestinationPic;
    if (viewerPicture.Picture().empty()) return report(kNoPicture);

    const std::string fileName = "RIZOZIRE.BMP";
    std::string buffer(145, '\0');
    int length = GetWindowsDirectory(buffer, 145);
    // 145 characters held any Windows directory of the classic system; this
    // one can be longer, and then nothing is copied and the result is the
    // size needed. Ask again with a buffer of that size, so the bitmap still
    // goes to the Windows directory and not to a name of NUL characters.
    if (length >= 145) {
        const int needed = length;
        buffer.assign(static_cast<std::size_t>(needed), '\0');
        length = GetWindowsDirectory(buffer, needed);
    }
    const std::string windowsDir =
        buffer.substr(0, static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(buffer.size()))));
    const auto windowsHostDir = windowsDirectoryHostPath();
    if (windowsDir.empty() || !windowsHostDir) {
        const std::string reason =
            windowsHostDir ? "no drive letter is left for " + windowsHostDir->string() : windowsHostDir.error().message;
        return report("There is no Windows directory to keep the wallpaper in: " + sentence(reason) +
                      " The wallpaper was not changed.");
    }

    const WallpaperScaling scaling = program().Scaling;
    if (scaling == WallpaperScaling::None) {
        f.Picture2.setPicture(viewerPicture.Image());
        f.Picture2.setWidth(viewerPicture.Width());
        f.Picture2.setHeight(viewerPicture.Height());
        f.Picture2.setScaleWidth(viewerPicture.ScaleWidth());
        f.Picture2.setScaleHeight(viewerPicture.ScaleHeight());
    } else {
        // A scaled placement: the desktop scales the loaded picture itself,
        // which is written no larger than the largest monitor shows it.
        const QSize area = wallpaper::scaledArea(host().monitors(), scaling);
        f.Picture2.setPicture(
            StdPicture::fromImage(wallpaper::pictureForScaling(f.Picture1.Picture().raster(), area, scaling)));
    }

    // One separator, also when the Windows directory is a drive's root.
    const std::string path = dos::join(windowsDir, fileName);
    const auto hostFile = driveMap().toHostEntry(path);
    const std::string bitmapName =
        path + " (" + (hostFile ? *hostFile : *windowsHostDir / fileName).string() + ")";
    const std::string cantWriteBitmap = "Can't write the wallpaper bitmap " + bitmapName;
    if (!hostFile) return report(failure(cantWriteBitmap, hostFile.error().message, {}));

    // The bitmap there now is kept aside until the whole change is made.
    auto oldBitmap = FileRestorePoint::take(*hostFile);
    if (!oldBitmap) return report(failure(cantWriteBitmap, oldBitmap.error().message, {}));
    auto oldProfile = ProfileSnapshot::ofProfile(
        {{"Desktop", "TileWallPaper"}, {"Desktop", "WallpaperStyle"}, {"Desktop", "Wallpaper"}});
    if (!oldProfile) return report(failure("Can't read " + profileNameForUser(), oldProfile.error().message, {}));

    // Picture2's drawing area is the viewer's picture, pixel for pixel;
    // without the viewer's frame it is two pixels smaller than the picture,
    // which is then written as it is. Written whole or not at all.
    {
        ErrorResume resume;
        const StdPicture image = scaling == WallpaperScaling::None &&
                                         f.Picture2.clientPixels() == f.Picture2.Picture().size()
                                     ? f.Picture2.Image()
                                     : f.Picture2.Picture();
        resume([&] { SavePicture(image, path); });
        if (Err().Number != 0) return report(failure(cantWriteBitmap, Err().Description, {}));
    }

    // From here on a failure puts back what the steps before it changed.
    auto undo = [&](bool profileToo) {
        std::vector<std::string> problems;
        if (profileToo) {
            if (Status restored = oldProfile->restore(); !restored)
                problems.push_back(profileNameForUser() + " could not be put back as it was: " +
                                   restored.error().message);
        }
        if (Status restored = oldBitmap->restore(); !restored)
            problems.push_back("The previous wallpaper bitmap could not be put back: " + restored.error().message);
        return problems;
    };

    if (Status tiled = writeProfileString("Desktop", "TileWallPaper", f.TileChecked.Value() == 0 ? "0" : "1"); !tiled)
        return report(failure("Can't write the tiling choice to " + profileNameForUser(), tiled.error().message,
                              undo(false)));
    // The placement beside it, once the user has chosen a scaled one: a
    // WIN.INI without the entry keeps the classic placement and gets none.
    if (scaling != WallpaperScaling::None || hasWallpaperStyle()) {
        if (Status style = writeProfileString("Desktop", "WallpaperStyle", wallpaperStyleValue(scaling)); !style)
            return report(failure("Can't write the placement to " + profileNameForUser(), style.error().message,
                                  undo(true)));
    }
    if (Status applied = systemParametersInfo(SPI_SETDESKWALLPAPER, 0, path, SPIF_UPDATEINIFILE); !applied) {
        // A desktop whose wallpaper cannot be set here was not touched, one
        // whose component is not running keeps the new wallpaper for when it
        // starts, and one whose login entry cannot be written shows it: the
        // bitmap and WIN.INI keep the new choice, so that the user can pick
        // the file in the desktop's own settings, or sees it, as the message
        // says.
        if (applied.error().kind != ErrorKind::Failed)
            return Error{sentence(applied.error().message), applied.error().kind};
        return report(failure("Can't set the desktop wallpaper", applied.error().message, undo(true)));
    }
    return Status::success();
}

void Form3::Command1_Click() {
    const int savedPointer = Screen().MousePointer();
    Screen().setMousePointer(kPointerHourglass);
    Status installed = InstallViewerPicture();
    // A rotation the user has set up goes on from the picture chosen here,
    // also one that will not come back at the next login; one message says
    // all that went wrong.
    if (installed || installed.error().kind == ErrorKind::Incomplete) {
        if (Status recorded = RecordChosenWallpaper(program().PreviewSource); !recorded)
            installed = installed ? recorded
                                  : makeIncomplete(installed.error().message + " " + recorded.error().message);
    }
    Screen().setMousePointer(savedPointer);
    if (!installed) MsgBox(installed.error().message, kOkOnly);
}

}  // namespace kestrelle
