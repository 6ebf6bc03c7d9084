// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The coordinate unit of a form or a picture box: user-defined (set by
// ScaleWidth and ScaleHeight), twips, or pixels.

namespace kestrelle::forms {

enum ScaleMode { kScaleUser = 0, kScaleTwips = 1, kScalePixels = 3 };

}  // namespace kestrelle::forms
