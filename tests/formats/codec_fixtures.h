// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// JPEG and TIFF files that Qt's writers do not make, written here with
// libjpeg and libtiff themselves: JPEGs of any sampling, CMYK, restart
// intervals, a scan a component, and the progressive file of the very same
// coefficients as a given one; TIFFs of every layout the engine reads
// (depths, planes apart, tiles, palettes, CMYK, the orientation tag).

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <string>

namespace kestrelle::testing::codecs {

struct JpegOptions {
    int lumaH = 2, lumaV = 2;  // luma sampling (chroma is 1 x 1): 2 x 2 is 4:2:0, 1 x 1 is 4:4:4
    bool grey = false;
    bool cmyk = false;          // four components, Adobe's inverted CMYK
    int quality = 90;
    int restartBlocks = 0;      // a restart marker after that many MCUs
    bool scanPerComponent = false;  // sequential, one scan for each component
};
// The image as a baseline (sequential) JPEG.
QByteArray jpeg(const QImage& image, const JpegOptions& options);
// The same coefficients in libjpeg's standard progressive scans.
QByteArray progressive(const QByteArray& jpeg);

enum class TiffColour { Grey, WhiteIsZero, Rgb, Palette, Cmyk, CieLab };
struct TiffOptions {
    TiffColour colour = TiffColour::Rgb;
    int bits = 8;
    bool floating = false;
    bool alpha = false;           // unassociated alpha after the colour samples
    bool planes = false;          // each sample in a plane of its own
    int tile = 0;                 // tiles of tile x tile pixels, else strips
    int rowsPerStrip = 0;         // 0: the whole picture one strip
    int orientation = 1;          // the Orientation tag
    std::uint16_t compression = 1;  // COMPRESSION_NONE; 8 deflate, 7 JPEG
};
// The image as a TIFF: its pixels quantised to the layout (grey levels; a
// palette of 2^bits colours, indexed by grey level; CMYK with its black
// taken out; CIE L*a*b* black or white), stored as the layout stores them.
QByteArray tiff(const QImage& image, const TiffOptions& options);
// What a reader should show of such a file (before the orientation
// turns it): the image quantised as tiff() stores it.
QImage tiffPixels(const QImage& image, const TiffOptions& options);

// A row name for a table of tests: "RGB 16 planes tiled 16 turned 6".
std::string describe(const TiffOptions& options);

}  // namespace kestrelle::testing::codecs
