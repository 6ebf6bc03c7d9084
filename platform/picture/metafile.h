#pragma once
// Windows metafiles (WMF), with or without the placeable header: parsed once
// into a checked record list, then played over any QPainter.

#include "platform/common/result.h"

#include <QRect>
#include <QRectF>
#include <QSize>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class QPainter;

namespace kestrelle::picture {

class Metafile {
public:
    // Records beyond this many are refused, whatever the file's size.
    static constexpr std::size_t kMaxRecords = 1'000'000;
    // A natural size larger than this on either side is scaled down to it.
    static constexpr int kMaxNaturalSide = 4096;

    static bool looksLikeMetafile(std::span<const std::uint8_t> bytes);
    static Result<std::shared_ptr<const Metafile>> parse(std::span<const std::uint8_t> bytes);

    // From the placeable header at 96 dpi, else from the window extent, else
    // from the extent of what the records draw.
    QSize naturalSize() const { return natural_; }
    bool placeable() const { return placeable_; }
    std::size_t recordCount() const { return records_.size(); }
    // The logical rectangle that starts as the window: the placeable bounds,
    // else the first window origin and extent.
    QRect frame() const { return frame_; }

    // Plays the records so that the window fills target.
    void play(QPainter& painter, const QRectF& target) const;

    struct Record {
        std::uint32_t offset;  // of the first parameter, in bytes
        std::uint32_t words;   // parameter words
        std::uint16_t function;
    };

private:
    Metafile() = default;
    friend class MetafilePlayer;

    std::vector<std::uint8_t> data_;
    std::vector<Record> records_;
    std::uint16_t objectCount_ = 0;
    bool placeable_ = false;
    QRect frame_;
    QSize natural_;
};

}  // namespace kestrelle::picture
