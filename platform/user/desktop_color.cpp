// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/user/desktop_color.h"

#include "platform/forms/conversions.h"
#include "platform/forms/twips.h"
#include "platform/kernel/profile.h"

#include <algorithm>

namespace kestrelle {
namespace {

// A colour component: the text's number, rounded, kept within 0-255.
int colourComponent(const std::string& text) { return std::clamp(forms::roundHalfEven(forms::Val(text)), 0, 255); }

// The text from a 1-based position, at most `length` characters (Mid).
std::string mid(const std::string& text, std::size_t start, std::size_t length) {
    if (start < 1 || start > text.size()) return {};
    return text.substr(start - 1, length);
}

// The reading of a buffer GetProfileString has filled.
QRgb desktopColorFromBuffer(const std::string& buffer) {
    const std::size_t space = buffer.find(' ');
    const std::size_t p = space == std::string::npos ? 0 : space + 1;  // 1-based, 0 when absent
    const std::string red = p > 0 ? buffer.substr(0, p - 1) : buffer;
    const std::string rest = p > 0 ? mid(buffer, p + 1, 255) : std::string();
    const std::size_t space2 = rest.find(' ');
    const std::size_t q = space2 == std::string::npos ? 0 : space2 + 1;
    const std::string green = q > 0 ? rest.substr(0, q - 1) : rest;
    const std::string blue = q > 0 ? mid(rest, q + 1, 255) : std::string();
    return qRgb(colourComponent(red), colourComponent(green), colourComponent(blue));
}

}  // namespace

QRgb desktopBackgroundColor() {
    // The buffer keeps what lies past the value's end: the classic reader
    // looked past the NUL, and the reading relies on it.
    std::string buffer = "0 0 0" + std::string(256, ' ');
    const std::string defaultValue = buffer;
    GetProfileString("colors", "Background", defaultValue, buffer, 256);
    return desktopColorFromBuffer(buffer);
}

}  // namespace kestrelle
