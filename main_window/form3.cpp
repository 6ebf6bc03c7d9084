// SPDX-License-Identifier: GPL-3.0-or-later
#include "main_window/form3.h"

#include "app/artwork/artwork.h"
#include "main_window/activation.h"
#include "app/program.h"
#include "main_window/catalogue.h"
#include "main_window/extra_pictures.h"
#include "platform/forms/classic_face.h"
#include "platform/forms/off_thread.h"
#include "platform/forms/popup_menu.h"
#include "platform/forms/runtime.h"
#include "platform/forms/std_picture.h"
#include "platform/host/host.h"
#include "platform/picture/picture.h"
#include "platform/user/wallpaper_style.h"
#include "preview/preview.h"

#include <QWidget>

namespace kestrelle {
namespace {
using forms::Alignment;
using forms::PictureBoxDesign;

// Builds the main window: its frame, its controls with their places and starting states, and the
// wiring of events to the Form3 methods defined in other sources. The helpers below supply the
// designs and file patterns that the constructor's initialiser list uses. Its body then picks the
// picture readers, sets colours, fonts, visibility and accessible names, and attaches the handlers
// last. The picture loader and both file lists take their formats from the same ExtraPictures
// entry, so what is listed and what can be read stay in step.
constexpr QRgb kGrey = qRgb(192, 192, 192);
constexpr QRgb kBlack = qRgb(0, 0, 0);
constexpr QRgb kYellow = qRgb(255, 255, 0);

forms::FormDesign design() {
    forms::FormDesign d;
    d.caption = "Kestrelle 4.0 (tm)";
    d.border = forms::BorderStyle::FixedDouble;
    // Without a control box or minimise and maximise buttons, leaving the program is the job of
    // Command3, "Exit". A close that comes another way raises Unload, and Form_Unload calls End()
    // just as Command3_Click does.
    d.controlBox = false;
    d.minButton = false;
    d.maxButton = false;
    d.clientLeft = 1635;
    d.clientTop = 450;
    d.clientWidth = 5070;
    // This height also hides the working controls. The lowest visible ones, such as ShowAllFiles,
    // end at 3720 + 240 = 3960, while Picture1, the highest working control, starts at 4200. A
    // larger value could bring working controls into view.
    d.clientHeight = 4020;
    d.scaleMode = forms::kScalePixels;
    d.backColor = kGrey;
    d.foreColor = qRgb(128, 128, 128);
    d.icon = artwork::mainWindowIcon();
    return d;
}

PictureBoxDesign iconButton() {
    PictureBoxDesign d;
    d.borderStyle = 1;
    d.backColor = kGrey;
    return d;
}

// Picture1 is built without a border and Picture2 with one. Command1_Click allows for the
// difference: it saves Picture2's drawing only when the client area has the size of the picture,
// and otherwise the picture itself.
PictureBoxDesign workingPicture(int border) {
    PictureBoxDesign d;
    d.borderStyle = border;
    d.autoSize = true;
    d.autoRedraw = true;
    d.scaleMode = forms::kScalePixels;
    d.backColor = kGrey;
    return d;
}

}  // namespace

Form3::Form3()
    : forms::Form("Form3", design()),
      Drive1(*this, "Drive1", {120, 75, 2295, 315}, 2),
      Dir1(*this, "Dir1", {120, 540, 2295, 2280}, 0),
      File1(*this, "File1", {3000, 75, 1830, 2760}, 1, ListPattern(kBrowsePattern)),
      List1(*this, "List1", {3000, 75, 1905, 2760}, 6, true),
      Command1(*this, "Command1", "Change Kestrelle", {120, 2880, 1605, 735}, 10),
      Command3(*this, "Command3", "Exit", {1800, 2880, 1215, 735}, 14),
      Picture5(*this, "Picture5", {3120, 2880, 615, 495}, 19, iconButton()),
      Picture4(*this, "Picture4", {3720, 2880, 615, 495}, 16, iconButton()),
      Picture3(*this, "Picture3", {4320, 2880, 615, 495}, 15, iconButton()),
      Label4(*this, "Label4", "About", {3120, 3360, 615, 255}, 20, Alignment::Center),
      Label2(*this, "Label2", "Sink", {3720, 3360, 615, 255}, 17, Alignment::Center),
      Label3(*this, "Label3", "Float", {4320, 3360, 615, 255}, 18, Alignment::Center),
      ShowAllFiles(*this, "ShowAllFiles", "Show all usable images on C", {120, 3720, 2415, 240}, 5, 0),
      TileChecked(*this, "TileChecked", "Tile", {2760, 3720, 645, 240}, 3, 1),
      ResizableChecked(*this, "ResizableChecked", "Resizable", {3720, 3720, 1005, 240}, 12, 1),
      Picture1(*this, "Picture1", {240, 4200, 525, 450}, 4, workingPicture(0)),
      Picture2(*this, "Picture2", {3240, 4680, 525, 450}, 13, workingPicture(1)),
      File2(*this, "File2", {3240, 4680, 2460, 810}, 8, ListPattern(kCataloguePattern)),
      Dir2(*this, "Dir2", {60, 4755, 2280, 900}, 7),
      Label1(*this, "Label1", "", {2520, 4560, 1335, 240}, 9, Alignment::Right),
      Command2(*this, "Command2", "Refresh List", {1680, 5760, 1920, 315}, 11),
      Timer1("Timer1", this) {
    startupReads_.close();
    // The files the two lists show as pictures are the ones the loader reads.
    forms::setPictureReaders(ExtraPictures().empty() ? picture::Readers::Classic : picture::Readers::WithQt);

    // Colours and fonts that differ from the window's.
    for (forms::Control* c : {static_cast<forms::Control*>(&Drive1), static_cast<forms::Control*>(&File1),
                              static_cast<forms::Control*>(&List1), static_cast<forms::Control*>(&ShowAllFiles),
                              static_cast<forms::Control*>(&TileChecked),
                              static_cast<forms::Control*>(&ResizableChecked)}) {
        c->setBackColor(kGrey);
    }
    Dir1.setBackColor(kGrey);
    Dir1.setForeColor(kBlack);
    for (forms::Label* l : {&Label4, &Label2, &Label3}) {
        l->setBackColor(kBlack);
        l->setForeColor(kYellow);
    }
    Command3.setFont(forms::classicFont(9.75, true));
    Label2.setFont(forms::classicFont(9.75, true));
    TileChecked.setFont(forms::classicFont(9.75, false));
    ResizableChecked.setFont(forms::classicFont(8.25, false));
    ShowAllFiles.setFont(forms::classicFont(8.25, false));

    // Initial states.
    List1.setVisible(false);
    List1.setEnabled(false);
    Label1.setVisible(false);
    Command2.setVisible(false);
    Command2.setEnabled(false);
    ShowEntriesWithTheirFolders(List1);
    WatchTheActiveWindow(*this);
    // A volume that goes while its drive is shown is met at once.
    (void)host().watchMounts([this] { forms::runHandler([this] { CheckShownDrive(); }); });
    // Enter installs the wallpaper wherever the focus is, unless the focused
    // control has a use of its own for it: a push button, an icon button,
    // the folder list (which opens the highlighted folder).
    Command1.setDefault(true);
    for (forms::PictureBox* icon : {&Picture5, &Picture4, &Picture3}) icon->setActsAsButton(true);

    // What a screen reader calls the controls that show no text of their own;
    // the drive list's value is the drive it shows. The icons' caption
    // labels are read as the icons' names, not again on their own.
    Drive1.setAccessibleName("Drives");
    Dir1.setAccessibleName("Folders");
    File1.setAccessibleName("Files");
    List1.setAccessibleName("All pictures");
    Picture5.setAccessibleName("About");
    Picture5.setAccessibleDescription("About Kestrelle");
    Picture4.setAccessibleName("Sink");
    Picture4.setAccessibleDescription("Normal window order");
    Picture3.setAccessibleName("Float");
    Picture3.setAccessibleDescription("Keep the window on top");
    Label4.setCaptionOf(Picture5);
    Label2.setCaptionOf(Picture4);
    Label3.setCaptionOf(Picture3);

    Picture5.setPicture(forms::StdPicture::fromImage(artwork::aboutButtonIcon()));
    Picture4.setPicture(forms::StdPicture::fromImage(artwork::sinkButtonIcon()));
    Picture3.setPicture(forms::StdPicture::fromImage(artwork::floatButtonIcon()));
    applyTabOrder();

    // The placement WIN.INI records, when the user has chosen a scaled one
    // before; else the check box's own design value.
    program().Scaling = desktopWallpaperScaling();
    if (program().Scaling != WallpaperScaling::None) TileChecked.setValue(0);

    // Events.
    LoadEvent = [this] { Form_Load(); };
    ResizeEvent = [this] { Form_Resize(); };
    UnloadEvent = [this](int& cancel) { Form_Unload(cancel); };
    Command3.Click = [this] { Command3_Click(); };
    // Exit and closing the window end the program even while a picture loads.
    forms::endProgramOnClickDuringWork(*Command3.widget());
    forms::endProgramOnCloseDuringWork(*window());
    Picture3.Click = [this] { Picture3_Click(); };
    Picture4.Click = [this] { Picture4_Click(); };
    Picture5.Click = [this] { Picture5_Click(); };
    Drive1.Change = [this] { Drive1_Change(); };
    Drive1.GotFocus = [this] { Drive1_GotFocus(); };
    Dir1.Change = [this] { Dir1_Change(); };
    Dir1.Click = [this] { Dir1_Click(); };
    File1.Click = [this] { File1_Click(); };
    File1.DblClick = [this] { File1_DblClick(); };
    Command1.Click = [this] { Command1_Click(); };
    ShowAllFiles.Click = [this] { ShowAllFiles_Click(); };
    Command2.Click = [this] { Command2_Click(); };
    List1.Click = [this] { List1_Click(); };
    List1.DblClick = [this] { List1_DblClick(); };
    TileChecked.Click = [this] { TileChecked_Click(); };
    TileChecked.ContextMenu = [this](QPoint at) { TileChecked_ContextMenu(at); };
    forms::OnMenuKeys(*this, [this] {
        QWidget* box = TileChecked.widget();
        ShowPlacementMenu(box->mapToGlobal(QPoint(0, box->height())));
    });
    ResizableChecked.Click = [this] { ResizableChecked_Click(); };
    Timer1.TimerEvent = [this] { Timer1_Timer(); };
}

}  // namespace kestrelle
