// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/runtime.h"

#include "platform/files/drive_map.h"
#include "platform/forms/accessible.h"
#include "platform/forms/classic_face.h"
#include "platform/forms/classic_style.h"
#include "platform/forms/errors.h"
#include "platform/forms/message_style.h"
#include "platform/forms/std_picture.h"
#include "platform/forms/twips.h"
#include "platform/host/host.h"
#include "platform/picture/picture.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

#include <atomic>
#include <exception>
#include <new>

namespace kestrelle::forms {
namespace {
// Runs event handlers, reports their errors and carries the end of the program through code that
// is still running. One flag records that end: End sets it and throws ProgramEnded, runHandler
// refuses new handlers once it is set, and the calls that wait for events or an answer test it
// afterwards and throw in their turn. The title, the flag and the screen object are statics built
// on first use. Setting up the look happens once per process, while resetRuntime puts the other
// state back.
std::string& titleStorage() {
    static std::string title;
    return title;
}
// Set on the user-interface thread; work on another thread may ask it
// (a long load that gives up once the program has ended).
std::atomic<bool>& endedFlag() {
    static std::atomic<bool> ended{false};
    return ended;
}
}  // namespace

void initialiseRuntime() {
    static bool done = false;
    if (done) return;
    done = true;
    QApplication::setStyle(new ClassicStyle);
    QPalette palette;
    const QColor face(192, 192, 192);
    palette.setColor(QPalette::Window, face);
    palette.setColor(QPalette::Button, face);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(0, 0, 128));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Light, Qt::white);
    palette.setColor(QPalette::Midlight, face);
    palette.setColor(QPalette::Dark, QColor(128, 128, 128));
    palette.setColor(QPalette::Mid, QColor(128, 128, 128));
    palette.setColor(QPalette::Shadow, Qt::black);
    // Setting a role without a group fills every group, so the disabled greys must come after the
    // colours above or they would be overwritten.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 128));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(128, 128, 128));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));
    QApplication::setPalette(palette);
    registerClassicFaces();
    QApplication::setFont(classicFont(8.25, true));
    installAccessibility();
}

void setApplicationTitle(const std::string& title) { titleStorage() = title; }
const std::string& applicationTitle() { return titleStorage(); }

// bad_alloc is caught ahead of std::exception, its base, which would otherwise take it and show
// the general text. ProgramEnded has no base class, so it needs a clause of its own. The flag is
// tested before a box is shown, because the handler may have ended the program and then failed
// with another error.
void runHandler(const std::function<void()>& handler) {
    if (endedFlag() || !handler) return;
    try {
        handler();
    } catch (const ProgramEnded&) {
        // The program ended inside the handler: nothing more of it runs.
    } catch (const RuntimeError& e) {
        if (!endedFlag()) MsgBox(e.what(), kOkOnly);
    } catch (const std::bad_alloc&) {
        // What was being built is given up; the program goes on.
        if (!endedFlag()) MsgBox(errorText(kErrOutOfMemory), kOkOnly);
    } catch (const std::exception& e) {
        if (!endedFlag()) MsgBox(std::string("Unexpected error: ") + e.what(), kOkOnly);
    }
}

void End() {
    // exchange returns the old value, so the host is told once however often End is called. The
    // flag is already set when the host acts, so handlers raised by that are refused. The throw
    // happens on each call, to unwind the caller.
    if (!endedFlag().exchange(true)) host().endProgram();
    throw ProgramEnded{};
}

bool programEnded() { return endedFlag(); }

// Unlike runHandler, this catches nothing, and after the end it throws instead of returning, so
// that the statement raising the event stops too.
void raiseEvent(const std::function<void()>& handler) {
    if (endedFlag()) throw ProgramEnded{};
    if (handler) handler();
}
void resetRuntime(const std::string& title) {
    endedFlag().store(false);
    Screen().setMousePointer(kPointerDefault);
    resetDriveMap();
    setPictureReaders(picture::Readers::Classic);
    // Does nothing if the look was set up earlier in this process.
    initialiseRuntime();
    setApplicationTitle(title);
}

void DoEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // A handler run in here may have called End, but runHandler swallowed its exception; throwing
    // again stops the caller as well.
    if (endedFlag()) throw ProgramEnded{};
}

int MsgBox(const std::string& text, int style, const std::string& caption) {
    MessageBoxRequest request = decodeMessageStyle(style);
    // Classic text breaks lines with carriage returns (CR, CR LF, or two CRs
    // for a paragraph); the host takes '\n'.
    request.text.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            request.text += '\n';
            // CR LF counts as one break, so its LF is skipped; two CRs give two. "a", CR, LF, "b",
            // CR, CR, "c" becomes a, one break, b, two breaks, c.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            request.text += text[i];
        }
    }
    request.caption = caption.empty() ? applicationTitle() : caption;
    const int answer = classicAnswer(host().messageBox(request));
    // The end of the program can be asked for while the box is open.
    if (endedFlag()) throw ProgramEnded{};
    return answer;
}

double ScreenObject::Width() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no screen the size is 0, so callers that divide by it must check.
    return screen ? pixelsToTwips(screen->geometry().width()) : 0.0;
}
double ScreenObject::Height() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? pixelsToTwips(screen->geometry().height()) : 0.0;
}

void ScreenObject::setMousePointer(int pointer) {
    if (pointer == pointer_) return;
    // Qt keeps override cursors on a stack. Taking the old one off first leaves at most one there
    // from this object, and going back to the default pointer only removes it.
    if (pointer_ != kPointerDefault) QGuiApplication::restoreOverrideCursor();
    pointer_ = pointer;
    if (pointer == kPointerHourglass) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else if (pointer != kPointerDefault) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
}

ScreenObject& Screen() {
    static ScreenObject screen;
    return screen;
}

}  // namespace kestrelle::forms
