// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/program.h"

#include "about/about_frm.h"
#include "main_window/form3.h"
#include "platform/common/temporary_file.h"
#include "platform/forms/runtime.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/profile_file.h"
#include "platform/kernel/windows_directory.h"
#include "preview/form2.h"

#include <QPointer>

#include <memory>

namespace kestrelle {
namespace {
// Keeps the single ProgramState and the program's windows in function-local statics, each made on
// first use. The windows are held through QPointer, which turns null when its window is deleted,
// so the next accessor call builds a new one instead of returning a dangling reference.
std::unique_ptr<ProgramState>& stateStorage() {
    static auto state = std::make_unique<ProgramState>();
    return state;
}
QPointer<Form3>& mainWindow() {
    static QPointer<Form3> w;
    return w;
}
QPointer<Form2>& viewer() {
    static QPointer<Form2> w;
    return w;
}
QPointer<AboutFrm>& about() {
    static QPointer<AboutFrm> w;
    return w;
}
}  // namespace

ProgramState& program() { return *stateStorage(); }

void removeLeftoverTemporaries() {
    const auto folder = windowsDirectoryHostPath();
    if (!folder) return;
    removeStaleTemporaries(*folder / "RIZOZIRE.BMP");
    // WIN.INI is replaced in the folder of the file a link there leads to.
    const std::filesystem::path winIni = *folder / "WIN.INI";
    const auto resolved = resolveIniFile(winIni);
    removeStaleTemporaries(resolved ? *resolved : winIni);
}
void resetProgramState() {
    // The assignment destroys the old state, so a reference obtained from program() earlier must
    // not be used after this.
    stateStorage() = std::make_unique<ProgramState>();
    forms::resetRuntime(kApplicationTitle);
}

Form3& form3() {
    Form3* w = mainWindow().data();
    if (!w) mainWindow() = w = new Form3;
    return *w;
}

Form2& form2() {
    Form2* w = viewer().data();
    if (!w) viewer() = w = new Form2;
    return *w;
}
bool form2Exists() { return !viewer().isNull(); }

AboutFrm& aboutFrm() {
    AboutFrm* w = about().data();
    // An unloaded form can still exist as an object, so a non-null pointer alone does not mean it
    // can be reused.
    if (!w || w->unloaded()) about() = w = new AboutFrm;
    return *w;
}
bool aboutFrmLoaded() {
    const AboutFrm* w = about().data();
    return w && !w->unloaded() && w->loaded();
}

void destroyWindows() {
    // Deleting a null pointer does nothing, so windows that were never built, or a second call,
    // need no check.
    delete about().data();
    delete viewer().data();
    delete mainWindow().data();
}

}  // namespace kestrelle
