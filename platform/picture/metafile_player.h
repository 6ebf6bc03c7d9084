// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Plays a parsed metafile over a QPainter, record by record, under a work
// budget (metafile_budget.h). Without a painter it only counts the work, so
// a file can be costed at load before anything is drawn. The record families
// live in their own files: state, clipping and mapping here and in
// metafile_player.cpp; objects, shapes, bitmaps and text in
// metafile_{objects,shapes,bitmaps,text}.cpp.

#include "platform/picture/byte_reader.h"
#include "platform/picture/dib.h"
#include "platform/picture/metafile.h"
#include "platform/picture/metafile_budget.h"
#include "platform/picture/metafile_object_table.h"
#include "platform/picture/metafile_state.h"

#include <QPainter>
#include <QStringDecoder>
#include <QTransform>

#include <optional>
#include <set>
#include <tuple>
#include <vector>

namespace kestrelle::picture {

class MetafilePlayer {
public:
    // SaveDC beyond this depth fails, as it would when memory runs out.
    static constexpr std::size_t kMaxSavedStates = 4096;
    // Pixels of any one image a playback makes (the bitmap of a blit record
    // or of a pattern brush), and of all the pattern brushes it keeps.
    static constexpr std::uint64_t kMaxImagePixels = 16ull * 1024 * 1024;

    // painter null: count the work only.
    MetafilePlayer(const Metafile& mf, QPainter* painter, const QRectF& target, std::uint64_t budget);

    // Plays the records in order; false when the budget ran out first.
    bool run();
    std::uint64_t spent() const { return budget_.spent(); }
    // Whether anything was drawn in a way that reads what is under it (a
    // raster operation other than copying the pen, brush or bitmap).
    bool readsDestination() const { return readsDestination_; }

private:
    using Bytes = detail::Bytes;

    // -- parameters of the current record -----------------------------------
    std::size_t words() const { return params_.size() / 2; }
    int w(std::size_t i) const { return detail::i16(params_, i * 2); }
    unsigned uw(std::size_t i) const { return detail::u16(params_, i * 2); }
    std::uint32_t dw(std::size_t i) const { return detail::u32(params_, i * 2); }
    bool need(std::size_t n) const { return words() >= n; }
    QPointF pt(std::size_t xIndex, std::size_t yIndex) const { return QPointF(w(xIndex), w(yIndex)); }
    // The four words of a rectangle stored bottom, right, top, left.
    QRectF rectAt(std::size_t i) const { return QRectF(QPointF(w(i + 3), w(i + 2)), QPointF(w(i + 1), w(i))).normalized(); }

    // -- the work budget -----------------------------------------------------
    bool painting() const { return p_ != nullptr; }
    bool spend(std::uint64_t units) { return budget_.spend(units); }
    // One drawing call touching `pixels` device pixels, with the clip's cost.
    bool spendDrawing(std::uint64_t pixels);
    // An image of this many pixels made during playback, kept (a pattern
    // brush) or dropped after its record; false past the caps.
    bool spendImage(std::uint64_t pixels, bool kept);

    // -- dispatch (metafile_player.cpp) ----------------------------------------
    void play(std::uint16_t function);
    void stateRecord(std::uint16_t function);
    void restoreDc();
    void clipRecord(std::uint16_t function);

    // -- coordinates and drawing state (metafile_player.cpp) -------------------
    QColor colour(std::uint32_t ref) const;
    const std::vector<QRgb>* selectedPalette() const;
    // Logical coordinates to the painter's coordinates on entry: the window
    // (origin and extent) fills the box; a negative extent flips that axis.
    QTransform logicalToDevice() const;
    double scaleX() const { return std::abs(logicalToDevice().m11()); }
    double scaleY() const { return std::abs(logicalToDevice().m22()); }
    void applyTransform();
    void applyClip();
    QRegion deviceRegion(const QRectF& logical) const;
    // Whether the current raster operation draws at all.
    bool drawsAnything() const { return state_.rop2 != wmf::R2_NOP; }
    // The pen's width on the device, 1 for a thin pen.
    double devicePenWidth() const;
    // Sets the painter up for a shape; false when nothing is to be painted.
    bool prepare(bool stroke, bool fill);
    static QPainter::CompositionMode rop2Mode(int rop2);
    void setComposition(QPainter::CompositionMode mode);

    // -- objects (metafile_objects.cpp) ----------------------------------------
    void objectRecord(std::uint16_t function);
    void addObject(wmf::GdiObject object);
    void createPen();
    void createBrush();
    void createDibPatternBrush();
    void createPatternBrush();
    void createFont();
    void createPalette();
    void setPaletteEntries();
    void resizePalette();
    void createRegion();
    void selectObject(unsigned index);
    void selectClip(const QRegion& logical);

    // -- shapes (metafile_shapes.cpp) ------------------------------------------
    void shapeRecord(std::uint16_t function);
    // The work of a shape whose outline, in logical coordinates, is given.
    std::uint64_t shapeWork(const QPolygonF& logical, bool stroke, bool fill, bool closed) const;
    void lineTo();
    void boxShape(std::uint16_t function);
    void arcLike(std::uint16_t function);
    std::optional<QPolygonF> polygonAt(std::size_t countIndex) const;
    void polyPolygon();
    void setPixel();
    void regionRecord(std::uint16_t function);

    // -- bitmaps (metafile_bitmaps.cpp) ----------------------------------------
    void bitmapRecord(std::uint16_t function);
    // A 16-bit BITMAP structure: only the monochrome ones.
    std::optional<QImage> bitmap16(Bytes b, bool kept);
    // A packed DIB, costed and capped before it is decoded.
    std::optional<dib::Decoded> decodeDib(Bytes bytes, bool palColours, bool kept);
    static QPainter::CompositionMode ropMode(std::uint32_t rop);
    void patternBlt(const QRectF& logical, std::uint32_t rop);
    void drawBitmap(const QImage& image, QRectF source, const QRectF& destLogical, std::uint32_t rop);
    void blt(std::uint16_t function);
    void setDibToDevice();

    // -- text (metafile_text.cpp) ----------------------------------------------
    void textRecord(std::uint16_t function);
    QString decodeText(Bytes raw);
    // The font's pixel size on the device, without asking the font: what
    // text costs must not depend on which fonts are installed.
    double estimatedPixelSize() const;
    // A font not used before in this playback costs its lookup (fontconfig
    // and a new font engine); one used before costs nothing more.
    bool spendFont();
    QFont deviceFont() const;
    void drawText(QPointF logical, const QString& text, const std::vector<int>& dx, std::optional<QRectF> opaque,
                  std::optional<QRectF> clipRect);
    void textOut();
    void extTextOut();

    const Metafile& mf_;
    QPainter* p_;
    QRectF target_;
    wmf::WorkBudget budget_;
    QTransform base_;
    QRegion baseClip_;
    Bytes params_;
    wmf::DcState state_;
    std::vector<wmf::DcState> saved_;
    wmf::ObjectTable objects_;
    std::uint64_t keptImagePixels_ = 0;
    bool readsDestination_ = false;
    std::set<std::tuple<QString, long, long, long, int, int, long>> fontsUsed_;
    QStringDecoder greek_;
};

}  // namespace kestrelle::picture
