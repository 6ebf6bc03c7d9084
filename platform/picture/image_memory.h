// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Memory for decoded pictures: where a decoder's new image lives. Small
// images are on QImage's heap like any other; large ones get a mapping of
// their own, made and kept as image_memory.cpp explains, since on this
// project's machines a large picture's memory can cost more than decoding it.

#include <QImage>

namespace kestrelle::picture {

struct NewImage {
    QImage image;         // QImage::Format_ARGB32; null when there is no memory for it
    bool zeroed = false;  // every pixel is 0 already (fresh pages)
};

// An image of width x height whose pixels the caller sets. With ownMapping
// false a large image is on QImage's heap too (for measuring what its own
// mapping is worth).
NewImage newImage(int width, int height, bool ownMapping = true);

}  // namespace kestrelle::picture
