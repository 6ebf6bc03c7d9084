// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: the drive, folder and file lists (or the picture
// catalogue in their place), the "Change Kestrelle" and "Exit" buttons, the
// three icon buttons with their caption labels, the three options, and six
// working controls below the visible client area that the user never sees.

#include "platform/files/folder_read_scope.h"
#include "platform/host/host.h"
#include "platform/forms/check_box.h"
#include "platform/forms/command_button.h"
#include "platform/forms/dir_list_box.h"
#include "platform/forms/drive_list_box.h"
#include "platform/forms/file_list_box.h"
#include "platform/forms/form.h"
#include "platform/forms/label.h"
#include "platform/forms/list_box.h"
#include "platform/forms/picture_box.h"
#include "platform/forms/timer.h"

#include <string>

namespace kestrelle {

class Form3 : public forms::Form {
    Q_OBJECT
    // Open while the controls are built: the four lists that open the start
    // folder read it once between them. Declared first, built first.
    FolderReadScope startupReads_;
    // The drive shown before the one Drive1 shows, to go back to when that
    // one goes away; and whether that is being done.
    std::string driveBefore_;
    bool goingBack_ = false;

public:
    Form3();

    // Visible controls, in the order of their places on the window.
    forms::DriveListBox Drive1;
    forms::DirListBox Dir1;
    forms::FileListBox File1;
    forms::ListBox List1;
    forms::CommandButton Command1;
    forms::CommandButton Command3;
    forms::PictureBox Picture5;
    forms::PictureBox Picture4;
    forms::PictureBox Picture3;
    forms::Label Label4;
    forms::Label Label2;
    forms::Label Label3;
    forms::CheckBox ShowAllFiles;
    forms::CheckBox TileChecked;
    forms::CheckBox ResizableChecked;
    // Working controls below the client area.
    forms::PictureBox Picture1;
    forms::PictureBox Picture2;
    forms::FileListBox File2;
    forms::DirListBox Dir2;
    forms::Label Label1;
    forms::CommandButton Command2;
    forms::Timer Timer1;

    // Life cycle and window placement (startup.cpp).
    void Form_Load();
    void Form_Resize();
    void Form_Unload(int& cancel);
    void Command3_Click();
    void Picture3_Click();
    void Picture4_Click();
    void Picture5_Click();

    // The browser (browser.cpp).
    void Drive1_Change();
    void Drive1_GotFocus();
    void Dir1_Change();
    void Dir1_Click();
    void File1_Click();
    void File1_DblClick();
    // Puts the selected drive's letter at the end of the caption of ShowAllFiles.
    void ShowDriveInCaption();
    // When the volume of the drive shown has gone (a stick pulled out): the
    // lists are emptied, "Error reading drive" is shown, and the drive shown
    // before is taken back as for a drive that cannot be read.
    void CheckShownDrive();

    // The wallpaper installation (wallpaper.cpp).
    void Command1_Click();

    // The options of the desktop preview (options.cpp).
    void TileChecked_Click();
    void ResizableChecked_Click();

    // The placement menu (placement_menu.cpp): on the Tile check box's
    // right button, and Shift+F10 or the menu key in any of the program's
    // windows.
    void TileChecked_ContextMenu(QPoint at);
    void ShowPlacementMenu(QPoint at);
    // Centre and Tile are the check box's two values; a scaled placement
    // clears it.
    void ChoosePlacement(WallpaperScaling scaling, int tile);
    void ExtraPicturesItem_Click();
    // Back from a scaled placement to centred or tiled as TileChecked says,
    // DestinationPic showing the picture at its natural size again.
    void UseClassicPlacement();

    // The catalogue (catalogue.cpp).
    void ShowAllFiles_Click();
    void Command2_Click();
    void List1_Click();
    void List1_DblClick();
    // The activation check (activation.cpp).
    void Timer1_Timer();

private:
    // ChoosePlacement is setting TileChecked: its Click is not the user's
    // return to the classic placement.
    bool choosingPlacement_ = false;
};

}  // namespace kestrelle
