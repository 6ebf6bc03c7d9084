// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The run time's services: handler dispatch on the one UI thread, the end of
// the program, a single yield to the event loop, message boxes, the screen and
// its mouse pointer, and the classic look (style, colours, MS Sans Serif).

#include <functional>
#include <string>

namespace kestrelle::forms {

// Sets up the classic look on the running QApplication: Qt's "Windows" style,
// the grey palette and the MS Sans Serif face. Idempotent.
void initialiseRuntime();

// The application title: the caption of every message box without a caption
// of its own.
void setApplicationTitle(const std::string& title);
const std::string& applicationTitle();

// Runs one event handler. After the program has ended nothing runs. An error
// that the handler does not trap is shown in a message box captioned with the
// application title and the handler is abandoned; the program goes on. Every
// event that reaches the program from the event loop runs through it.
void runHandler(const std::function<void()>& handler);

// Raises an event from a statement of the program (a property assignment
// that raises Change, a selection that raises Click): the handler runs as
// part of the statement, so its errors reach the statement, which may be
// trapping them.
void raiseEvent(const std::function<void()>& handler);

// Thrown through a handler when the program ends in the middle of it, so no
// further statement of it runs; runHandler swallows it.
struct ProgramEnded {};

// Ends the program at once: every window closes, no further handler runs,
// nothing is saved or asked. Does not return to the caller.
[[noreturn]] void End();
// Whether End() has run; from any thread.
bool programEnded();

// Puts the run time back as at program start (for tests and benchmarks
// that start the program again in the same process): no End() seen, the
// default mouse pointer, the drive map read afresh, the classic look set up,
// and the application title.
void resetRuntime(const std::string& title);

// Lets the pending events run once.
void DoEvents();

// Message box styles and answers (message_style.h says what each bit means).
// The text breaks lines with carriage returns, as classic text does.
inline constexpr int kOkOnly = 0;
inline constexpr int kYesNo = 4;
inline constexpr int kQuestion = 32;
inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;
int MsgBox(const std::string& text, int style = kOkOnly, const std::string& caption = {});

// Mouse pointers.
inline constexpr int kPointerDefault = 0;
inline constexpr int kPointerHourglass = 11;

// The screen: its size in twips and the mouse pointer of all the program's windows.
class ScreenObject {
public:
    double Width() const;
    double Height() const;
    int MousePointer() const { return pointer_; }
    void setMousePointer(int pointer);

private:
    int pointer_ = kPointerDefault;
};
ScreenObject& Screen();

}  // namespace kestrelle::forms
