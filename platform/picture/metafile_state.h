// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a metafile's records change as they are played: the GDI objects they
// create and the drawing state of the device context.

#include "platform/picture/metafile_records.h"

#include <QBrush>
#include <QColor>
#include <QPen>
#include <QPointF>
#include <QRegion>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace kestrelle::picture::wmf {

struct FontSpec {
    int height = 0;
    int width = 0;
    int escapement = 0;
    int weight = 400;
    bool italic = false, underline = false, strikeout = false;
    int charset = 0;
    QString face;
};

struct GdiObject {
    enum class Kind { Free, Pen, Brush, Font, Palette, Region, Other };
    Kind kind = Kind::Free;
    QPen pen;
    QBrush brush;
    FontSpec font;
    std::vector<QRgb> palette;
    QRegion region;  // logical coordinates
};

struct DcState {
    QPointF windowOrg;
    QSizeF windowExt{1, 1};
    QPointF viewportOrg;
    QSizeF viewportExt{1, 1};
    int mapMode = MM_TEXT;
    QPen pen{QColor(Qt::black), 0};
    QBrush brush{Qt::white};
    FontSpec font;
    QColor textColour{Qt::black};
    QColor bkColour{Qt::white};
    int bkMode = OPAQUE;
    int textAlign = 0;
    int charExtra = 0;
    Qt::FillRule fillRule = Qt::OddEvenFill;
    int rop2 = R2_COPYPEN;
    QPointF current;
    std::optional<QRegion> clip;  // device pixels
    int palette = -1;             // object index of the selected palette
};

}  // namespace kestrelle::picture::wmf
