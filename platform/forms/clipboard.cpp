// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/clipboard.h"

#include "platform/forms/errors.h"
#include "platform/forms/std_picture.h"
#include "platform/host/host.h"

namespace kestrelle::forms {

// Hands clipboard requests to the host and turns a failed status into a RuntimeError carrying the
// host's message.
void ClipboardObject::Clear() {
    const Status cleared = host().clearClipboard();
    if (!cleared) throw RuntimeError(kErrCantOpenClipboard, cleared.error().message);
}

void ClipboardObject::SetData(const StdPicture& picture, int format) {
    if (format != kClipboardBitmap && format != kClipboardDib) raise(kErrInvalidProcedureCall);
    if (picture.empty()) raise(kErrInvalidPicture);
    // Both checks come first, so a refused call never reaches the host. The two accepted formats
    // hand over the same raster.
    const Status put = host().putClipboardImage(picture.raster());
    if (!put) throw RuntimeError(kErrCantOpenClipboard, put.error().message);
}

ClipboardObject& Clipboard() {
    static ClipboardObject clipboard;
    return clipboard;
}

}  // namespace kestrelle::forms
