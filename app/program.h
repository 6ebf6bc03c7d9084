// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program-wide state: the variables that outlive a handler, shared by the
// handlers of every window, the application title, and the three windows.

#include "app/boolean.h"
#include "platform/host/host.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrelle {

class Form3;
class Form2;
class AboutFrm;

inline constexpr const char* kApplicationTitle = "Kestrelle Changer 4.0";

struct ProgramState {
    // The main window's start-up sequence is running.
    Boolean StartingUp = False;
    // One of the program's two windows was active at the last activation check.
    Boolean OwnWindowActive = False;
    // The drive text of Drive1 that was last accepted.
    std::string LastDrive;
    // Folder paths collected by the catalogue walk, from index 1 (index 0 is
    // never used); as many as the drive holds.
    std::vector<std::string> FolderList = std::vector<std::string>(1);
    std::int32_t FolderCount = 0;
    // Where the desktop preview last placed the picture (0, 0 when tiled).
    std::int16_t PreviewLeft = 0;
    std::int16_t PreviewTop = 0;
    // The file name last given to LoadPreviewPicture ends in ".wmf".
    Boolean PreviewIsMetafile = False;
    // The drive-letter path of the picture the preview last loaded; empty
    // before the first.
    std::string PreviewSource;
    // The scaled placement chosen in the placement menu (fit, fill, stretch,
    // span), which the viewer shows and "Change Kestrelle" installs; None
    // for the classic two, centred or tiled as TileChecked says.
    WallpaperScaling Scaling = WallpaperScaling::None;
};

ProgramState& program();

// Removes what writers of the Windows directory that died (kill -9, a crash,
// a power cut) left beside RIZOZIRE.BMP and WIN.INI: only temporary files of
// ours (temporary_file.h), made before this process started, that no live
// process holds. Run once at start, before anything is written.
void removeLeftoverTemporaries();
// Back to the state at program start, the run time's included (tests and
// benchmarks that start the program again in one process).
void resetProgramState();

// The windows. Form3 and Form2 exist from first use to the end of the
// program; AboutFrm is built when it is loaded and gone once unloaded.
Form3& form3();
Form2& form2();
bool form2Exists();
AboutFrm& aboutFrm();
bool aboutFrmLoaded();
// Throws every window away (tests, and the end of main).
void destroyWindows();

}  // namespace kestrelle
