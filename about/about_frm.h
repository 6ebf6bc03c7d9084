#pragma once
// The About window: product name and version, the operating mode and
// whether a maths coprocessor is present. Not modal; closed by OK.

#include "platform/forms/command_button.h"
#include "platform/forms/form.h"
#include "platform/forms/label.h"
#include "platform/forms/picture_box.h"

namespace kestrelle {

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
