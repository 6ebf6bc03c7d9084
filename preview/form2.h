// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The viewer: a second top-level window under the main window that shows the
// desktop model and lets the user stretch the picture by dragging it.
// Minimising and closing are coupled with the main window.

#include "app/boolean.h"
#include "platform/forms/form.h"
#include "platform/forms/picture_box.h"

namespace kestrelle {

class Form2 : public forms::Form {
    Q_OBJECT
public:
    Form2();

    forms::PictureBox DestinationPic;

    // A mouse drag over DestinationPic is in progress.
    Boolean Dragging = False;
    // StretchPreview is running; a call that arrives meanwhile returns at once.
    Boolean Stretching = False;

    void Form_Load();
    void Form_Resize();
    void Form_Unload(int& cancel);
    // The Paintbrush trigger: a double click on the viewer outside the picture.
    void Form_DblClick();
    void DestinationPic_MouseDown(int button, int shift, float x, float y);
    void DestinationPic_MouseMove(int button, int shift, float x, float y);
    void DestinationPic_MouseUp(int button, int shift, float x, float y);
    void StretchPreview(int width, int height, int keepProportions);
};

}  // namespace kestrelle
