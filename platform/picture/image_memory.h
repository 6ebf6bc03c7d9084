// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Memory for decoded pictures: where a decoder's new image lives. Small
// images are on QImage's heap like any other; a large one gets a mapping of
// its own, whose pages are faulted in a step at a time just ahead of the
// rows the decoder writes and, with a processor to spare, by a thread of the
// image's own from the other end, until the two meet (image_memory.cpp says
// why).

#include <QImage>

#include <memory>
#include <thread>

namespace kestrelle::picture {

// Which rows of the image the decoder writes first.
enum class WriteOrder { TopRowFirst, BottomRowFirst };

class NewImage {
public:
    // An image of width x height, QImage::Format_ARGB32 (null when there
    // is no memory for it). With ownMapping false a large image is on
    // QImage's heap too (for measuring what its own mapping is worth).
    NewImage(int width, int height, WriteOrder order, bool ownMapping = true);
    NewImage(const NewImage&) = delete;
    NewImage& operator=(const NewImage&) = delete;
    // Stops the thread faulting pages in and waits for it.
    ~NewImage();

    // The image, to write and then to move out: until this object goes,
    // pages under rows not yet written may be being faulted in.
    QImage& image() { return image_; }
    // Every pixel is 0 already (fresh pages).
    bool zeroed() const { return zeroed_; }
    // Row y is about to be written, the rows before it in the write order
    // having been: the memory under it is faulted in if it is not yet.
    void prepare(int y);

    struct Pages;  // the mapping's steps, shared with the thread

private:
    QImage image_;
    bool zeroed_ = false;
    std::shared_ptr<Pages> pages_;
    std::jthread faulting_;  // declared last: stopped and joined before the image can go
};

}  // namespace kestrelle::picture
