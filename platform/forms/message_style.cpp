// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/message_style.h"

namespace kestrelle::forms {

namespace {
// The count bounds the default button in decodeMessageStyle, whose index starts at 0, so it has to
// match the buttons each set shows.
int buttonCount(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::Ok: return 1;
    case MessageButtons::OkCancel:
    case MessageButtons::YesNo:
    case MessageButtons::RetryCancel: return 2;
    case MessageButtons::AbortRetryIgnore:
    case MessageButtons::YesNoCancel: return 3;
    }
    // Reached only by a value that no case names; with a count of one, the first button is the
    // default.
    return 1;
}
}  // namespace

MessageBoxRequest decodeMessageStyle(int style) {
    MessageBoxRequest request;
    switch (style & 0x0F) {
    case 1: request.buttons = MessageButtons::OkCancel; break;
    case 2: request.buttons = MessageButtons::AbortRetryIgnore; break;
    case 3: request.buttons = MessageButtons::YesNoCancel; break;
    case 4: request.buttons = MessageButtons::YesNo; break;
    case 5: request.buttons = MessageButtons::RetryCancel; break;
    default: request.buttons = MessageButtons::Ok; break;
    }
    switch (style & 0xF0) {
    case 16: request.icon = MessageIcon::Critical; break;
    case 32: request.icon = MessageIcon::Question; break;
    case 48: request.icon = MessageIcon::Exclamation; break;
    case 64: request.icon = MessageIcon::Information; break;
    default: request.icon = MessageIcon::None; break;
    }
    // The division brings the default-button bits down to 0 to 15. Style 292 (4 + 32 + 256) gives
    // YesNo, Question and 1, the second button. With 512 in place of 256 the result is 2, which is
    // not below the count of 2, so it becomes 0.
    const int wanted = (style & 0xF00) / 256;
    request.defaultButton = wanted < buttonCount(request.buttons) ? wanted : 0;
    return request;
}

int classicAnswer(MessageAnswer answer) {
    switch (answer) {
    case MessageAnswer::Ok: return 1;
    case MessageAnswer::Cancel: return 2;
    case MessageAnswer::Abort: return 3;
    case MessageAnswer::Retry: return 4;
    case MessageAnswer::Ignore: return 5;
    case MessageAnswer::Yes: return 6;
    case MessageAnswer::No: return 7;
    }
    // An answer that no case names counts as Cancel.
    return 2;
}

}  // namespace kestrelle::forms
