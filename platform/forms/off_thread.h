// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Work that takes noticeable time (loading a picture) done on a thread of its
// own while the user-interface thread goes on painting, under the hourglass.
//
// While the work runs, windows repaint, are exposed and take their new sizes
// and states, so handlers of those events may run; user input (mouse, keys,
// a window's close button) and timer ticks are held back until the work is
// done, so no click or tick starts a handler in the middle of the one that
// waits. The classic system ran the load to completion with nothing in
// between; this keeps that order for everything the user does, with one
// exception: input that ends the program (a click on Exit, closing the main
// window or the viewer) ends it at once, work or no work.

#include "platform/forms/std_picture.h"

#include <functional>

class QWidget;

namespace kestrelle::forms {

// Runs work on a worker thread and waits for it as described above; throws
// what the work threw, and ProgramEnded when the program ended meanwhile.
// Called off the user-interface thread, or with no application, the work
// simply runs on the calling thread.
void runOffThread(const std::function<void()>& work);

// Input that ends the program while work runs: a left click on the button
// (pressed and released on it), a close of the window. The program ends as
// End() ends it, and the process exits with status 0 without waiting for
// the work, which only reads.
void endProgramOnClickDuringWork(QWidget& button);
void endProgramOnCloseDuringWork(QWidget& window);

// Lets a large picture go on a thread of its own: freeing a large picture's
// memory takes the system milliseconds (40 ms for 400 MB in 4 KB pages) that
// the interface thread would otherwise spend before it shows the next
// picture. The thread runs at the lowest priority (nice 19), so that on one
// processor it frees the memory when the interface and the X server have
// done; it holds nothing but the picture, and if another copy of it is
// still held, the memory goes with the last. Smaller pictures go here.
void letGoOffThread(StdPicture picture);
// From how many bytes of pixels a picture is let go on a thread of its own.
inline constexpr qsizetype kLetGoOffThreadFrom = qsizetype{16} << 20;

}  // namespace kestrelle::forms
