// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A label: a caption with an alignment, colours and font; no focus.

#include "platform/forms/control.h"

#include <string>

class QLabel;

namespace kestrelle::forms {

enum class Alignment { Left = 0, Right = 1, Center = 2 };

class Label : public Control {
    Q_OBJECT
public:
    Label(Form& form, std::string name, const std::string& caption, const TwipsRect& design, int tabIndex,
          Alignment alignment = Alignment::Left);

    std::string Caption() const;
    void setCaption(const std::string& caption);
    Alignment alignment() const { return alignment_; }

    std::function<void()> Click;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    QLabel* label_;
    Alignment alignment_;
};

}  // namespace kestrelle::forms
