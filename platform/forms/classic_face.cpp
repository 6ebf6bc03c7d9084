// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/classic_face.h"

#include <QFile>
#include <QFontDatabase>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <map>

namespace kestrelle::forms {
namespace {

const char* const kBitmapFile = "/usr/share/wine/fonts/ms_sans_serif.ttf";
const char* const kOutlineFile = "/usr/share/wine/fonts/tahoma.ttf";

// The heights of a bitmap face's strikes, as FreeType sees them in the file.
std::vector<int> strikeHeights(const QString& file) {
    std::vector<int> heights;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return heights;
    FT_Face face = nullptr;
    if (FT_New_Face(library, QFile::encodeName(file).constData(), 0, &face) == 0) {
        if (!FT_IS_SCALABLE(face)) {
            for (int i = 0; i < face->num_fixed_sizes; ++i) heights.push_back(face->available_sizes[i].height);
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    std::sort(heights.begin(), heights.end());
    heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
    return heights;
}

struct Faces {
    bool ready = false;
    QString bitmapFile;
    QString bitmapFamily;
    std::vector<int> strikes;
    QString outline;
    std::map<int, QRawFont> raw;
};

// Never destroyed: the strikes hold Qt font engines, whose release needs
// Qt's thread storage, and when the X server goes away Qt's xcb plugin calls
// exit() from inside the event loop, which tears that storage down before
// function-local statics.
Faces& faces() {
    static auto* f = new Faces;
    return *f;
}

}  // namespace

void registerClassicFaces() {
    Faces& f = faces();
    if (f.ready) return;
    f.ready = true;
    // They live outside fontconfig's folders, so they are registered here.
    for (const char* path : {kBitmapFile, kOutlineFile}) {
        const QString file = QString::fromLatin1(path);
        if (!QFile::exists(file)) continue;
        const int id = QFontDatabase::addApplicationFont(file);
        if (path == kBitmapFile && id >= 0) {
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty()) {
                f.bitmapFile = file;
                f.bitmapFamily = families.front();
                f.strikes = strikeHeights(file);
            }
        }
    }
    if (f.strikes.empty()) f.bitmapFamily.clear();
    // Tahoma first, the bitmap face's outline kin; its free bold is lighter
    // than its regular, so it is not registered and bold is struck twice as
    // in the bitmap face.
    const QStringList families = QFontDatabase::families();
    for (const char* name : {"Tahoma", "DejaVu Sans", "Liberation Sans"}) {
        if (families.contains(QString::fromLatin1(name), Qt::CaseInsensitive)) {
            f.outline = QString::fromLatin1(name);
            break;
        }
    }
    if (f.outline.isEmpty()) f.outline = QStringLiteral("Sans Serif");
}

void leaveClassicFacesOut() {
    // No strikes and no outline family: classicFont makes a font of the
    // size asked and no family, which Qt resolves only when it draws.
    faces().ready = true;
}

const std::vector<int>& classicStrikes() {
    registerClassicFaces();
    return faces().strikes;
}

QString classicOutlineFamily() {
    registerClassicFaces();
    return faces().outline;
}

QFont classicFont(double pointSize, bool bold) {
    registerClassicFaces();
    const Faces& f = faces();
    // A size asks for a cell of its em (at the layout's 96 dots per inch)
    // and a fifth more, the internal leading of the classic sans faces:
    // 8.25 pt the 13-pixel strike, 9.75 pt the 16-pixel one, 12 pt the
    // 20-pixel one. A size no strike comes within an eighth of is drawn in
    // the outline face.
    const double cell = pointSize * 96.0 / 72.0 * 1.2;
    int best = 0;
    for (int height : f.strikes) {
        if (best == 0 || std::abs(height - cell) < std::abs(best - cell)) best = height;
    }
    if (best != 0 && std::abs(best - cell) <= cell / 8.0) {
        QFont font(f.bitmapFamily);
        font.setPixelSize(best);
        font.setBold(bold);
        font.setStyleStrategy(QFont::PreferBitmap);
        return font;
    }
    QFont font(f.outline);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

int classicStrikeOf(const QFont& font) {
    registerClassicFaces();
    const Faces& f = faces();
    if (f.bitmapFamily.isEmpty() || font.family().compare(f.bitmapFamily, Qt::CaseInsensitive) != 0) return 0;
    const int px = font.pixelSize();
    return std::find(f.strikes.begin(), f.strikes.end(), px) != f.strikes.end() ? px : 0;
}

const QRawFont& classicStrike(int height) {
    Faces& f = faces();
    auto it = f.raw.find(height);
    if (it == f.raw.end()) {
        it = f.raw.emplace(height, QRawFont(f.bitmapFile, height, QFont::PreferNoHinting)).first;
    }
    return it->second;
}

ScaledStrike scaledStrike(int strike, double devicePixelRatio) {
    const double whole = std::round(devicePixelRatio);
    if (whole >= 1 && std::abs(devicePixelRatio - whole) < 0.01) return {strike, static_cast<int>(whole)};
    const std::vector<int>& strikes = classicStrikes();
    if (strikes.empty()) return {strike, 1};
    const double wanted = strike * devicePixelRatio;
    // A smaller strike would thin the text (its strokes are one pixel at
    // every size): the smallest at least the scaled height. A strike pixel
    // becomes at most as many device pixels as the ratio's whole part (a
    // strike doubled at 1.5 is blocky and twice as heavy as the text beside
    // it). Ties go to the strike asked for, then to the larger strike.
    const int largestFactor = std::max(1, static_cast<int>(std::floor(devicePixelRatio)));
    ScaledStrike best{0, 1};
    int bestSize = 0;
    for (int height : strikes) {
        for (int factor = 1; factor <= largestFactor; ++factor) {
            const int size = height * factor;
            if (size < wanted - 0.5) continue;
            const bool better = bestSize == 0 || size < bestSize ||
                                (size == bestSize && height != best.height &&
                                 (height == strike || (best.height != strike && height > best.height)));
            if (better) {
                best = {height, factor};
                bestSize = size;
            }
            break;  // larger factors of this strike are larger still
        }
    }
    if (bestSize == 0 || bestSize > wanted * 1.125) return {0, 1};
    return best;
}

}  // namespace kestrelle::forms
