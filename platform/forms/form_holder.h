// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One top-level window that holds forms one under the other, for a
// windowing system that places every top-level window itself: native
// Wayland lets no program place its windows, and a compositor that centres
// each (sway) puts the viewer behind the main window, out of sight. Held
// here, the forms keep their sizes, controls and handlers, and lie side by
// side as the classic program placed them.
//
// The holder takes the first form's caption and icon; closing it closes the
// first form; showing a held form shows the holder. For the classic window
// functions (GetActiveWindow) the holder stands for its first form.

#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

class QLabel;

namespace kestrelle::forms {

class Form;
class FormWindow;

class FormHolder : public QWidget {
    Q_OBJECT
public:
    // The forms, top to bottom (before any is shown), and a note shown under
    // them where the user reads it; none when empty.
    FormHolder(const std::vector<Form*>& forms, const std::string& note);
    // The forms' windows are theirs: they are handed back, not destroyed.
    ~FormHolder() override;

    // The note's label, or nullptr.
    const QLabel* note() const { return note_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::vector<QPointer<FormWindow>> windows_;
    QPointer<Form> first_;
    QLabel* note_ = nullptr;
};

}  // namespace kestrelle::forms
