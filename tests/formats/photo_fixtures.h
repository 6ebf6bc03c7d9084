// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small pictures of today's formats, made here: encoded with Qt's own
// writers, with the structures Qt does not write built by hand (an animated
// GIF, an animated WebP, an EXIF orientation, a PNG header that claims a
// huge size), and a few damaged on purpose.

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QRgb>
#include <QSize>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrelle::testing::photos {

// The image in that format through QImageWriter (quality -1: the writer's
// default; 100 makes WebP lossless).
QByteArray encoded(const QImage& image, const char* format, int quality = -1);

// A picture of four flat blocks, one a quadrant.
QImage quadrants(QSize size, QRgb topLeft, QRgb topRight, QRgb bottomLeft, QRgb bottomRight);

// The JPEG with an EXIF segment right after its start marker holding only
// the orientation tag (1 to 8; 6 means "turn 90 degrees clockwise to show").
QByteArray withExifOrientation(const QByteArray& jpeg, int orientation);
// The JPEG with an application segment after its start marker that holds a
// thumbnail's start and end markers, as EXIF thumbnails do.
QByteArray withThumbnailSegment(const QByteArray& jpeg);

struct GifFrame {
    std::vector<std::uint8_t> indices;  // width x height palette indices, row by row
    std::optional<std::uint8_t> transparent;
};
// A GIF89a of those frames (more than one: an animation that loops), with a
// 256-entry global palette (entries past `palette` are black).
QByteArray gif(QSize size, const std::vector<QRgb>& palette, const std::vector<GifFrame>& frames);

// An animated WebP: each frame, as lossless WebP from Qt's writer, in an
// animation frame chunk. The frames must be opaque and all of one size;
// the canvas is theirs, or `canvas` with the frames at `at` (x and y even).
QByteArray animatedWebp(const std::vector<QImage>& frames, QSize canvas = {}, QPoint at = {});

// The PNG with another width and height in its header (and the header's
// checksum made right for them).
QByteArray pngClaiming(const QByteArray& png, std::uint32_t width, std::uint32_t height);

// A photograph-like picture: smooth gradients under fine noise, so a JPEG of
// it has a long entropy-coded scan.
QImage noisyGradient(QSize size, unsigned seed = 1);

void writeFile(const std::filesystem::path& file, const QByteArray& bytes);

// One picture of each kind the readers are asked to handle, as a user's
// folder may hold them, under the file names they are given there.
struct Fixture {
    std::string name;      // the row's name in a table of tests
    std::string fileName;  // lower case, as the lists show it
    QByteArray bytes;
    bool shown = true;     // false: it must be refused ("Can't load that picture.")
};
std::vector<Fixture> folderOfPhotos();

}  // namespace kestrelle::testing::photos
