// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/form_holder.h"

#include "platform/forms/classic_face.h"
#include "platform/forms/form.h"
#include "platform/forms/runtime.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace kestrelle::forms {

// Stacks the windows of several forms in one column, with an optional note beneath. The
// constructor makes each window a child and lets the first form stand for the whole; the
// destructor lets the windows go again. A close request becomes the first form's Unload() while
// that form is loaded and the program runs; otherwise the holder simply closes.
FormHolder::FormHolder(const std::vector<Form*>& forms, const std::string& note) {
    setObjectName(QStringLiteral("FormHolder"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // As large as what it holds, no larger: the forms keep their fixed sizes,
    // and a compositor floats a window of fixed size instead of tiling it.
    column->setSizeConstraint(QLayout::SetFixedSize);
    for (Form* form : forms) {
        FormWindow* window = form->window();
        window->setParent(this);
        column->addWidget(window, 0, Qt::AlignLeft | Qt::AlignTop);
        windows_.emplace_back(window);
    }
    if (Form* first = forms.empty() ? nullptr : forms.front()) {
        first_ = first;
        FormWindow* top = first->window();
        setWindowTitle(top->windowTitle());
        setWindowIcon(top->windowIcon());
        setFont(top->font());
        // Later changes of caption and icon follow through these connections; the font is taken
        // over once only.
        connect(top, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
        connect(top, &QWidget::windowIconChanged, this, &QWidget::setWindowIcon);
        setProperty("kestrelle.hwnd", first->hWnd());
    }
    if (!note.empty()) {
        note_ = new QLabel(QString::fromStdString(note), this);
        note_->setTextFormat(Qt::PlainText);
        note_->setWordWrap(true);
        note_->setFont(classicFont(8.25, false));
        note_->setContentsMargins(4, 3, 4, 3);
        // A wrapped label has no natural width, so the note breaks its lines within the first
        // form's width.
        if (!windows_.empty() && windows_.front()) note_->setFixedWidth(windows_.front()->width());
        column->addWidget(note_);
    }
}

FormHolder::~FormHolder() {
    for (const auto& window : windows_) {
        // QWidget deletes its remaining children, so the windows are detached first; a window
        // already destroyed reads as null here.
        if (window) window->setParent(nullptr);
    }
}

void FormHolder::closeEvent(QCloseEvent* event) {
    Form* first = first_.data();
    if (first == nullptr || first->unloaded() || programEnded()) {
        event->accept();
        return;
    }
    // Ignored so that Qt does not hide the holder before the form has been asked to unload.
    event->ignore();
    first->Unload();
}

}  // namespace kestrelle::forms
