// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Windows metafiles (WMF), with or without the placeable header: parsed once
// into a checked record list, then played over any QPainter under a work
// budget, so that no file can keep the player busy for long.

#include "platform/common/result.h"
#include "platform/picture/limits.h"
#include "platform/picture/metafile_records.h"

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
    // Parses the records and costs their playback at the natural size: a
    // metafile that would need more than limits.metafileWork there is refused.
    static Result<std::shared_ptr<const Metafile>> parse(std::span<const std::uint8_t> bytes, const Limits& limits = {});

    // From the placeable header at 96 dpi, else from the window extent, else
    // from the extent of what the records draw.
    QSize naturalSize() const { return natural_; }
    bool placeable() const { return placeable_; }
    // The logical rectangle that starts as the window: the placeable bounds,
    // else the first window origin and extent.
    QRect frame() const { return frame_; }
    // The work its playback at the natural size costs (see metafile_budget.h).
    std::uint64_t naturalWork() const { return naturalWork_; }

    // Plays the records so that the window fills target. Returns false when
    // the work budget ran out and the rest of the records were not played.
    // *readsDestination, when given, tells whether any record drew in a way
    // that reads what was under it (XOR and the other raster operations).
    bool play(QPainter& painter, const QRectF& target, bool* readsDestination = nullptr) const;
    // What playing into target would cost, without drawing; stops counting
    // once past limit.
    std::uint64_t work(const QRectF& target, std::uint64_t limit) const;

private:
    Metafile() = default;
    friend class MetafilePlayer;

    std::vector<std::uint8_t> data_;
    std::vector<wmf::Record> records_;
    std::uint16_t objectCount_ = 0;
    bool placeable_ = false;
    QRect frame_;
    QSize natural_;
    Limits limits_;
    std::uint64_t naturalWork_ = 0;
};

}  // namespace kestrelle::picture
