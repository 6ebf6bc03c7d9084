// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The clipboard object of the run time: the desktop's real clipboard, which
// every other program pastes from. Each call raises "Can't open Clipboard"
// (521), with the host's reason as its description, when the clipboard
// cannot be taken.

namespace kestrelle::forms {

class StdPicture;

// Clipboard formats SetData takes.
inline constexpr int kClipboardBitmap = 2;
inline constexpr int kClipboardDib = 8;

class ClipboardObject {
public:
    // Empties the clipboard.
    void Clear();
    // Puts a picture on the clipboard as a bitmap (its pixels; a metafile
    // at its natural size). Raises "Invalid procedure call" (5) for another
    // format and "Invalid picture" (481) for an empty picture.
    void SetData(const StdPicture& picture, int format = kClipboardBitmap);
};

ClipboardObject& Clipboard();

}  // namespace kestrelle::forms
