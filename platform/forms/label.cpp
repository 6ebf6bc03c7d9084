// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/label.h"

#include "platform/forms/runtime.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

namespace kestrelle::forms {

// Shows plain, wrapped text in a QLabel set up once at construction, and turns a mouse release on
// it into the Click handler.
Label::Label(Form& form, std::string name, const std::string& caption, const TwipsRect& design, int tabIndex,
             Alignment alignment)
    : Control(form, std::move(name), new QLabel, design, tabIndex), alignment_(alignment) {
    label_ = static_cast<QLabel*>(widget());
    label_->setText(QString::fromStdString(caption));
    // Left to itself, Qt would guess the format and could read a caption holding tags as rich
    // text.
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setFocusPolicy(Qt::NoFocus);
    Qt::Alignment a = Qt::AlignTop;
    a |= alignment == Alignment::Center ? Qt::AlignHCenter : alignment == Alignment::Right ? Qt::AlignRight : Qt::AlignLeft;
    label_->setAlignment(a);
    applyColours();
}

std::string Label::Caption() const { return label_->text().toStdString(); }
void Label::setCaption(const std::string& caption) { label_->setText(QString::fromStdString(caption)); }

bool Label::eventFilter(QObject* watched, QEvent* event) {
    if (watched == label_ && event->type() == QEvent::MouseButtonRelease && Click) {
        auto* me = static_cast<QMouseEvent*>(event);
        // Qt keeps sending mouse events to the widget that was pressed, so a release can arrive
        // from outside it; dragging off the label before letting go raises no Click.
        if (label_->rect().contains(me->position().toPoint())) runHandler(Click);
    }
    return Control::eventFilter(watched, event);
}

}  // namespace kestrelle::forms
