// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/conversions.h"

#include <cmath>
#include <string>

namespace kestrelle::forms {

// Copies the characters that can belong to a number into a string, then has strtod read it. The
// flags track which part of the number has begun. For example, "1 2.5d1x" is gathered as "12.5e1"
// and gives 125.
double Val(std::string_view text) {
    // Gather the characters of the number, leaving out blanks, then read it.
    std::string number;
    bool digits = false, point = false, exponent = false, exponentDigits = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        const bool first = number.empty();
        const char last = first ? '\0' : number.back();
        if (c >= '0' && c <= '9') {
            number += c;
            if (exponent) exponentDigits = true;
            else digits = true;
        } else if ((c == '+' || c == '-') && (first || ((last == 'e') && !exponentDigits))) {
            number += c;
        } else if (c == '.' && !point && !exponent) {
            number += c;
            point = true;
        } else if ((c == 'e' || c == 'E' || c == 'd' || c == 'D') && digits && !exponent) {
            // All four exponent letters are stored as 'e', the one letter that strtod, the sign
            // test above and the trimming below look for.
            number += 'e';
            exponent = true;
        } else {
            break;
        }
    }
    // Without a mantissa digit there is no number: "-" and "." give 0.
    if (!digits) return 0.0;
    // A dangling exponent ("12e", "12e+") counts as no exponent.
    while (!number.empty() && (number.back() == 'e' || number.back() == '+' || number.back() == '-')) number.pop_back();
    const double value = std::strtod(number.c_str(), nullptr);
    // An overflow such as "1e999" reads as infinity and becomes 0.
    return std::isfinite(value) ? value : 0.0;
}

}  // namespace kestrelle::forms
