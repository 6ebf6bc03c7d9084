// SPDX-License-Identifier: GPL-3.0-or-later
#include "about/about_frm.h"

#include "app/artwork/artwork.h"
#include "platform/forms/classic_face.h"
#include "platform/forms/runtime.h"
#include "platform/kernel/version.h"

namespace kestrelle {
namespace {
// Builds a small About window with a fixed border from design values in twips, then fills in the
// details of the machine when it loads. The constructor places the controls, gives them colours,
// fonts and the emblem, and connects the load and click events to the two handlers. Two labels
// start with empty captions, and only the load handler gives them text, from the Windows flags. OK
// unloads the window.
constexpr QRgb kGrey = qRgb(192, 192, 192);

forms::FormDesign design() {
    forms::FormDesign d;
    d.caption = "About";
    d.border = forms::BorderStyle::FixedDouble;
    d.controlBox = false;
    d.minButton = false;
    d.maxButton = false;
    d.clientLeft = 1695;  // replaced by the centring on load
    d.clientTop = 1665;
    // At 15 twips to the pixel (96 dpi) the client area is 5895 / 15 = 393 by 3180 / 15 = 212
    // pixels.
    d.clientWidth = 5895;
    d.clientHeight = 3180;
    d.scaleMode = forms::kScaleTwips;
    d.backColor = kGrey;
    // Not modal, but a dialog all the same: a screen reader says so, and Esc
    // closes it as OK does.
    d.dialog = true;
    return d;
}

// The 480 twips given to the box in the constructor are 32 pixels at 96 dpi, the emblem's own
// size.
forms::PictureBoxDesign emblem() {
    forms::PictureBoxDesign d;
    d.borderStyle = 0;
    d.autoSize = true;
    d.scaleMode = forms::kScaleTwips;
    d.backColor = qRgb(0, 0, 255);
    d.foreColor = qRgb(0, 255, 255);
    return d;
}
}  // namespace

// The two bits are tested independently, so flags of 0 give "Standard Mode" and "Not Present".
WindowsFacts describeWinFlags(std::uint32_t flags) {
    return {(flags & WF_ENHANCED) != 0 ? "386 Enhanced Mode" : "Standard Mode",
            (flags & WF_80x87) != 0 ? "Present" : "Not Present"};
}

AboutFrm::AboutFrm()
    : forms::Form("AboutFrm", design()),
      Label1(*this, "Label1", "Kestrelle  (tm)", {2040, 120, 1575, 375}, 0),
      Label6(*this, "Label6", "TM", {3660, 60, 375, 375}, 7),
      Label4(*this, "Label4", "Version 4.0", {2280, 540, 1470, 315}, 4),
      lblModeInfo(*this, "lblModeInfo", "", {1980, 2160, 2280, 195}, 6),
      Label7(*this, "Label7", "Math Co-Processor:", {1560, 2385, 1680, 195}, 8),
      lblCoProcessorInfo(*this, "lblCoProcessorInfo", "", {3480, 2385, 1695, 195}, 5),
      Picture2(*this, "Picture2", {1080, 120, 480, 480}, 9, emblem()),
      OK(*this, "OK", "OK", {2640, 2700, 1395, 375}, 10) {
    // The labels take the form's own grey, so no label shows as a box of another colour.
    for (forms::Label* l : {&Label1, &Label6, &Label4, &lblModeInfo, &Label7, &lblCoProcessorInfo}) {
        l->setBackColor(kGrey);
        l->setForeColor(qRgb(0, 0, 0));
    }
    Label1.setFont(forms::classicFont(18, true));
    Label4.setFont(forms::classicFont(9.75, true));
    Picture2.setPicture(forms::StdPicture::fromImage(artwork::aboutEmblem()));
    Picture2.setAccessibleName("Kestrelle emblem");
    applyTabOrder();

    LoadEvent = [this] { Form_Load(); };
    OK.Click = [this] { OK_Click(); };
}

void AboutFrm::Form_Load() {
    // Centred on the screen; the division is exact, in twips.
    Move((forms::Screen().Width() - Width()) / 2, (forms::Screen().Height() - Height()) / 2);
    const WindowsFacts facts = describeWinFlags(GetWinFlags());
    lblModeInfo.setCaption(facts.mode);
    lblCoProcessorInfo.setCaption(facts.coProcessor);
}

void AboutFrm::OK_Click() { Unload(); }

}  // namespace kestrelle
