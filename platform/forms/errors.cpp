// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/errors.h"

namespace kestrelle::forms {

// Turns error numbers into texts and throws them. raise puts the text of errorText into a
// RuntimeError, and Err gives access to the one object where ErrorResume keeps a trapped error.
std::string errorText(int number) {
    switch (number) {
    case kErrInvalidProcedureCall: return "Invalid procedure call";
    case kErrOutOfMemory: return "Out of memory";
    case kErrFileNotFound: return "File not found";
    case kErrDeviceUnavailable: return "Device unavailable";
    case kErrPermissionDenied: return "Permission denied";
    case kErrPathFileAccess: return "Path/File access error";
    case kErrPathNotFound: return "Path not found";
    case kErrInvalidPropertyValue: return "Invalid property value";
    case kErrInvalidPicture: return "Invalid picture";
    case kErrCantOpenClipboard: return "Can't open Clipboard";
    default: return "Application-defined or object-defined error";
    }
}

void raise(int number, const std::string& detail) {
    std::string text = errorText(number);
    // Error 76 with the detail "c:\x" reads "Path not found: c:\x".
    if (!detail.empty()) text += ": " + detail;
    throw RuntimeError(number, text);
}

ErrObject& Err() {
    // Built on the first call and shared by all callers, so a later trapped error replaces an
    // earlier one.
    static ErrObject err;
    return err;
}

}  // namespace kestrelle::forms
