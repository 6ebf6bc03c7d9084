// "Change Kestrelle": the picture the viewer shows becomes the desktop
// wallpaper. It is copied into the hidden Picture2, written as RIZOZIRE.BMP
// in the Windows directory, the tiling choice goes to WIN.INI, and the
// system sets the file as the wallpaper.

#include "app/program.h"
#include "main_window/form3.h"
#include "platform/files/dos_path.h"
#include "platform/forms/errors.h"
#include "platform/forms/runtime.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/windows_directory.h"
#include "platform/user/system_parameters.h"
#include "preview/form2.h"

#include <algorithm>

namespace kestrelle {

using namespace forms;

void Form3::Command1_Click() {
    const int savedPointer = Screen().MousePointer();
    Screen().setMousePointer(kPointerHourglass);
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
        Screen().setMousePointer(savedPointer);
        MsgBox("There is no Windows directory to keep the wallpaper in: " + reason + ". The wallpaper was not changed.",
               kOkOnly);
        return;
    }

    PictureBox& viewerPicture = form2().DestinationPic;
    Picture2.setPicture(viewerPicture.Image());
    Picture2.setWidth(viewerPicture.Width());
    Picture2.setHeight(viewerPicture.Height());
    Picture2.setScaleWidth(viewerPicture.ScaleWidth());
    Picture2.setScaleHeight(viewerPicture.ScaleHeight());

    // One separator, also when the Windows directory is a drive's root.
    const std::string path = dos::join(windowsDir, fileName);

    // The bitmap is written whole or not at all; when it cannot be written
    // the user is told why and nothing else changes.
    {
        ErrorResume resume;
        // Picture2's drawing area is the viewer's picture, pixel for pixel;
        // without the viewer's frame it is two pixels smaller than the
        // picture, which is then written as it is.
        const StdPicture image = Picture2.clientPixels() == Picture2.Picture().size() ? Picture2.Image()
                                                                                       : Picture2.Picture();
        resume([&] { SavePicture(image, path); });
        if (Err().Number != 0) {
            Screen().setMousePointer(savedPointer);
            MsgBox("Can't write " + path + ": " + Err().Description, kOkOnly);
            return;
        }
    }

    WriteProfileString("Desktop", "TileWallPaper", TileChecked.Value() == 0 ? "0" : "1");
    SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, path, SPIF_UPDATEINIFILE);
    Screen().setMousePointer(savedPointer);
}

}  // namespace kestrelle
