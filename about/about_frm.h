// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The About window: product name and version, the operating mode and
// whether a maths coprocessor is present. Not modal; closed by OK.

#include "platform/forms/command_button.h"
#include "platform/forms/form.h"
#include "platform/forms/label.h"
#include "platform/forms/picture_box.h"

#include <cstdint>
#include <string>

namespace kestrelle {

// The two facts the window shows, read from the Windows flags: the
// operating mode (WF_ENHANCED) and the coprocessor (WF_80x87).
struct WindowsFacts {
    std::string mode;         // "386 Enhanced Mode" or "Standard Mode"
    std::string coProcessor;  // "Present" or "Not Present"
};
WindowsFacts describeWinFlags(std::uint32_t flags);

class AboutFrm : public forms::Form {
    Q_OBJECT
public:
    AboutFrm();

    forms::Label Label1;
    forms::Label Label6;
    forms::Label Label4;
    forms::Label lblModeInfo;
    forms::Label Label7;
    forms::Label lblCoProcessorInfo;
    forms::PictureBox Picture2;
    forms::CommandButton OK;

    void Form_Load();
    void OK_Click();
};

}  // namespace kestrelle
