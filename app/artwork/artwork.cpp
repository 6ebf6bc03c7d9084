// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/artwork/artwork.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>
#include <string_view>
#include <vector>

namespace kestrelle::artwork {
namespace {

// One character a pixel. '.' is transparent; the letters name the VGA colours:
//   k black    m maroon   g green    o olive    n navy     p purple   t teal   s silver
//   d grey     r red      l lime     y yellow   b blue     f fuchsia  c aqua   w white
constexpr std::string_view kColourKeys = "kmgonptsdrlybfcw";

// Entry i is the colour of character i in kColourKeys, so the two must keep the same order: 'r' is
// at index 9, and kVga[9] is 0xffff0000. The top byte is the alpha, ff throughout, so any pixel
// with a letter is opaque. vgaPalette() hands out this same table, so a change of order here also
// reaches its callers.
constexpr std::array<QRgb, 16> kVga{
    0xff000000, 0xff800000, 0xff008000, 0xff808000, 0xff000080, 0xff800080, 0xff008080, 0xffc0c0c0,
    0xff808080, 0xffff0000, 0xff00ff00, 0xffffff00, 0xff0000ff, 0xffff00ff, 0xff00ffff, 0xffffffff,
};

using PixelArt = std::array<std::string_view, kIconSize>;

// A picture is well formed when every row has 32 characters, each '.' or a
// colour key; checked at compile time for every picture below.
consteval bool wellFormed(const PixelArt& art) {
    // The number of rows is fixed by the array type, but a row left out of an initialiser becomes
    // an empty string_view; its size of 0 fails the length test, so a picture that is too short is
    // caught as well.
    for (std::string_view row : art) {
        if (row.size() != static_cast<std::size_t>(kIconSize)) return false;
        for (char c : row)
            if (c != '.' && kColourKeys.find(c) == std::string_view::npos) return false;
    }
    return true;
}

// The dots enclosed by the outline in rows 21 to 23, counted from 0, are the palette's thumb hole;
// they are transparent like the surroundings, so whatever lies behind the icon shows through. This
// picture is also the source of the theme icons on disk.
constexpr PixelArt kPalette = {
    "................................",
    "..............................mk",
    ".............................mk.",
    "............................mk..",
    "...........................mk...",
    "..........................mk....",
    "..........kkkkkkkkk......mk.....",
    ".......kkkyyyyyyyyykkk..mk......",
    "......kyyyyyyyyyyyyyyykmk.......",
    "....kkyyyyybbyyyyllyyymkk.......",
    "...kyyyyyybbbbyyllllymkyyk......",
    "..kyyyyyyybbbbyyllllmkyyyyk.....",
    ".kyyyyrryyybbyyyyllmkyffyyyk....",
    ".kyyyrrrryyyyyyyyyyssffffyyk....",
    "kyyyyrrrryyyyyyyyyssyffffyyyk...",
    "kyyyyyrryyyyyyyyyssyyyffyyyyk...",
    "kyyyyyyyyyyyyyyykkyyyyyyyyyyk...",
    "kyyyyyyyyyyyyyykkyyyyyyyyyyyk...",
    "kyyyyyyyyyyyyrkkyyyyyyyyyyyyk...",
    "kyyyyyyooooyyrryyyyyyyyyokkk....",
    "koyyyyookkooyyyyyyyyyyyyk.......",
    "koyyyyyk..kyyyyyyyywwyyyk.......",
    ".koyyyk....kycccyywwwwyyk.......",
    ".kooyyyk..kycccccywwwwyyk.......",
    "..koooyykkyycccccyywwyyook......",
    "...koooyyyyyycccyyyyyyoook......",
    "....kkooooyyyyyyyyyooookk.......",
    "......koooooooooooooook.........",
    ".......kkkoooooooookkk..........",
    "..........kkkkkkkkk.............",
    "................................",
    "................................",
};

// The button looks raised because its left edge is white while its right and bottom edges are
// grey, all inside a black outline. Keep that order of shades when editing, or the button seems
// pressed in.
constexpr PixelArt kHandOnButton = {
    "..............knbbbbbbbnk.......",
    "..............knbbbbbbbnk.......",
    "..............knnnnnnnnnk.......",
    "..............kwwwwwwwwwk.......",
    ".............kwwwwwwwwwwwk......",
    ".............kwwwwwwwwwwwk......",
    ".............kwwwwwwwwwwwk......",
    ".............kwwwwkwwkwwwk......",
    ".............kwwwwkwwkwwkk......",
    ".............kwwwwkwwkwwk.......",
    ".............kwwwkkkkkkkk.......",
    ".............kwwwk..............",
    ".............kwwwk..............",
    ".............kwwwk..............",
    ".............kwwwk..............",
    ".............kwwwk..............",
    ".............kwwwk..............",
    "..............kkk...............",
    "............kkkkkkkk............",
    ".........kkkwrrrrrrrkkk.........",
    "........krwwwwwrrrrrrrrk........",
    ".......krrrrwrrrrrrrrrrrk.......",
    "...kkkkkrrrrrrrrrrrrrrrrkkkkk...",
    "..kwwwwwrrrrrrrrrrrrrrrrwwwwwk..",
    "..kwssssmmmmmmmmmmmmmmmmssssdk..",
    "..kwssssssssrrrrrrrrssssssssdk..",
    "..kwssssssssssssssssssssssssdk..",
    "..kwssssssssssssssssssssssssdk..",
    "..kwssssssssssssssssssssssssdk..",
    "..kwdddddddddddddddddddddddddk..",
    "...kkkkkkkkkkkkkkkkkkkkkkkkkk...",
    "................................",
};

// Aqua along the left edge and navy along the right, around a blue body, give the arrow its depth.
constexpr PixelArt kArrowDown = {
    "................................",
    "............kkkkkkkk............",
    "...........kcccccccnk...........",
    "...........kcbbbbbbnk...........",
    "...........kcbbbbbbnk...........",
    "...........kcbbbbbbnk...........",
    "...........kcbbbbbbnk...........",
    "...........kcbbbbbbnk...........",
    "...........kcbbbbbbnk...........",
    "...........kcbbbbbbnk...........",
    "...........kcbbbbbbnk...........",
    "...........kcbbbbbbnk...........",
    "...........kcbbbbbbnk...........",
    "...........kcbbbbbbnk...........",
    "..kkkkkkkkkkcbbbbbbnkkkkkkkkkk..",
    ".kcbbbbbbbbbbbbbbbbbbbbbbbbbbnk.",
    "..kcbbbbbbbbbbbbbbbbbbbbbbbbnk..",
    "...kcbbbbbbbbbbbbbbbbbbbbbbnk...",
    "....kcbbbbbbbbbbbbbbbbbbbbnk....",
    ".....kcbbbbbbbbbbbbbbbbbbnk.....",
    "......kcbbbbbbbbbbbbbbbbnk......",
    ".......kcbbbbbbbbbbbbbbnk.......",
    "........kcbbbbbbbbbbbbnk........",
    ".........kcbbbbbbbbbbnk.........",
    "..........kcbbbbbbbbnk..........",
    "...........kcbbbbbbnk...........",
    "............kcbbbbnk............",
    ".............kcbbnk.............",
    "..............kkkk..............",
    "................................",
    "................................",
    "................................",
};

// The outline is kArrowDown turned top to bottom: row 15 there matches row 16 here. The shading is
// not turned left to right, so the light edge, here white, stays on the left in both and they look
// like a pair.
constexpr PixelArt kArrowUp = {
    "................................",
    "................................",
    "................................",
    "..............kkkk..............",
    ".............kwllgk.............",
    "............kwllllgk............",
    "...........kwllllllgk...........",
    "..........kwllllllllgk..........",
    ".........kwllllllllllgk.........",
    "........kwllllllllllllgk........",
    ".......kwllllllllllllllgk.......",
    "......kwllllllllllllllllgk......",
    ".....kwllllllllllllllllllgk.....",
    "....kwllllllllllllllllllllgk....",
    "...kwllllllllllllllllllllllgk...",
    "..kwllllllllllllllllllllllllgk..",
    ".kwllllllllllllllllllllllllllgk.",
    "..kkkkkkkkkkwllllllgkkkkkkkkkk..",
    "...........kwllllllgk...........",
    "...........kwllllllgk...........",
    "...........kwllllllgk...........",
    "...........kwllllllgk...........",
    "...........kwllllllgk...........",
    "...........kwllllllgk...........",
    "...........kwllllllgk...........",
    "...........kwllllllgk...........",
    "...........kwllllllgk...........",
    "...........kwllllllgk...........",
    "...........kwllllllgk...........",
    "...........kwwwwwwwgk...........",
    "............kkkkkkkk............",
    "................................",
};

// The picture fills the full width but only rows 2 to 29, so two transparent rows remain above and
// below it. In row 10 blue and aqua pixels alternate to soften the step from the upper sky to the
// lower, as no shade between them exists in the sixteen colours.
constexpr PixelArt kFramedLandscape = {
    "................................",
    "................................",
    ".kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk.",
    "kyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyk",
    "kyyyyyyyyyyyyyyyyyyyyyyyyyyyyymk",
    "kyykkkkkkkkkkkkkkkkkkkkkkkkkwomk",
    "kyykbbbbbbbbbbbbbbbbbbbbbbbbwomk",
    "kyykbbbbbbbbbbbbbbbbbbbbbbbbwomk",
    "kyykbbbbbbbbwwbbbbbbbyybbbbbwomk",
    "kyykbbbwwwwwwwwbbbbbyyyybbbbwomk",
    "kyykbcbwwwwwwwbcbcbyyyyyycbcwomk",
    "kyykcccccccccccccccyyyyyycccwomk",
    "kyykccccccccccccccccyyyyccccwomk",
    "kyykcccccccccccccccccyycccccwomk",
    "kyykccccccccccccccccccccccccwomk",
    "kyykclllllllccccccccccccccccwomk",
    "kyykllllllllllccccccccccccccwomk",
    "kyyklllllllllllcccccccccccccwomk",
    "kyykllllllllllllccccccccccllwomk",
    "kyykllllllllllllggggggccclllwomk",
    "kyykglllllllllggggggggggllllwomk",
    "kyykgglllllllgggggggggggglllwomk",
    "kyykggggggggggggggggggggggggwomk",
    "kyykggggggggggggggggggggggggwomk",
    "kyykggggggggggggggggggggggggwomk",
    "kyykggggggggggggggggggggggggwomk",
    "kyywwwwwwwwwwwwwwwwwwwwwwwwwwomk",
    "kyyooooooooooooooooooooooooooomk",
    "kmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmk",
    ".kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk.",
    "................................",
    "................................",
};

// There is no '.' here: the background is spelled out as 'b', which is what keeps the emblem
// opaque. A dot would let the picture box's own colour through.
constexpr PixelArt kKestrel = {
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bwwbbbbbbbbbbbbbbbbbbbbbbbbbwwwb",
    "bccwbbbbbbbbbbbbbbbbbbbbbbbwcccb",
    "bcccwbbbbbbbbbbbbbbbbbbbbbwcccnb",
    "bncccwwbbbbbbbbbbbbbbbbbwwcccnbb",
    "bbnccccwbbbbbbbbbbbbbbbwccccnbbb",
    "bbbnccccwbbbbbbccbbbbbwccccnbbbb",
    "bbbbcccccwbbbbccccbbbwcccccbbbbb",
    "bbbbncccccwbbbckckbbwcccccnbbbbb",
    "bbbbbncccccwbbccccbwccccccbbbbbb",
    "bbbbbbccccccwbccyccccccccbbbbbbb",
    "bbbbbbbcccccccccccccccccbbbbbbbb",
    "bbbbbbbcccccccccccccccccbbbbbbbb",
    "bbbbbbbbcccccccccccccccbbbbbbbbb",
    "bbbbbbbbbbcccccccccccbbbbbbbbbbb",
    "bbbbbbbbbbcccccccccccbbbbbbbbbbb",
    "bbbbbbbbbbbcccccccccbbbbbbbbbbbb",
    "bbbbbbbbbbbbcccccccbbbbbbbbbbbbb",
    "bbbbbbbbbbbbcccccccbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbcccccbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbccbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbyccybbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbccccbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbccccbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbccccccbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbccccccbbbbbbbbbbbbb",
    "bbbbbbbbbbbbccccccccbbbbbbbbbbbb",
    "bbbbbbbbbbbbccccccccbbbbbbbbbbbb",
    "bbbbbbbbbbbcnnnnnnnncbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
};

// The check runs only for pictures named in this list, so a new picture needs its own line.
// toImage relies on it: it indexes 32 characters in each row without testing the length, and would
// turn a mistyped letter into a transparent pixel without complaint.
static_assert(wellFormed(kPalette));
static_assert(wellFormed(kHandOnButton));
static_assert(wellFormed(kArrowDown));
static_assert(wellFormed(kArrowUp));
static_assert(wellFormed(kFramedLandscape));
static_assert(wellFormed(kKestrel));

// A QImage made from a size and format has uninitialised pixels, so the loops write each one,
// transparent ones included.
QImage toImage(const PixelArt& art) {
    QImage image(kIconSize, kIconSize, QImage::Format_ARGB32);
    for (int y = 0; y < kIconSize; ++y) {
        // Format_ARGB32 keeps a pixel as one 32-bit QRgb, which is what makes this cast of the
        // byte pointer fit. Another format above would need another way of writing.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const std::string_view row = art[static_cast<std::size_t>(y)];
        for (int x = 0; x < kIconSize; ++x) {
            // The position of the letter among the keys is the index into kVga: 'c' is found at 14
            // and gives aqua. '.' is not a key, so find returns npos, which must be tested before
            // it is used as an index.
            const std::size_t key = kColourKeys.find(row[static_cast<std::size_t>(x)]);
            line[x] = key == std::string_view::npos ? qRgba(0, 0, 0, 0) : kVga[key];
        }
    }
    return image;
}

}  // namespace

// The span only points at kVga; as that has static storage, a caller may keep the span for as long
// as the program runs.
std::span<const QRgb, 16> vgaPalette() { return kVga; }

// Each call of these functions builds a new image from the text, so a caller may alter its copy
// without touching the artwork; one that needs an icon often should keep it.
QImage mainWindowIcon() { return toImage(kPalette); }
QImage aboutButtonIcon() { return toImage(kHandOnButton); }
QImage sinkButtonIcon() { return toImage(kArrowDown); }
QImage floatButtonIcon() { return toImage(kArrowUp); }
QImage viewerIcon() { return toImage(kFramedLandscape); }
QImage aboutEmblem() { return toImage(kKestrel); }

QImage scaledIcon(const QImage& icon, int size) {
    if (icon.isNull() || size < 1) return {};
    // One side being reduced is enough to choose smooth scaling. With a 32 x 32 icon, size 24 is
    // smooth, 48 is nearest neighbour, and 32 itself counts as not smaller, so its pixels stay as
    // they are.
    const bool smaller = size < icon.width() || size < icon.height();
    // The aspect ratio is ignored so that the result is exactly size x size even for an oblong
    // icon. Smooth scaling can return a premultiplied format, so the conversion at the end gives
    // both branches the same one.
    return icon.scaled(size, size, Qt::IgnoreAspectRatio, smaller ? Qt::SmoothTransformation : Qt::FastTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

// Works in two passes: the first collects path data for each colour, the second writes one path
// element per colour. A null picture has no rows, so the result is an svg element without paths.
QString iconSvg(const QImage& picture) {
    // The loop below reads whole QRgb values from the scan lines, which is only right for this
    // format, whatever the caller passed.
    const QImage icon = picture.convertToFormat(QImage::Format_ARGB32);
    // Runs of one colour along each row, gathered per colour in the order the
    // colours first appear, so the document is the same on every run.
    std::vector<QRgb> order;
    // The map finds a colour's path data but sorts by colour value; order is what remembers first
    // appearance. Both gain a colour at the same moment, so each colour in order has its entry
    // here.
    std::map<QRgb, QString> runs;
    for (int y = 0; y < icon.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(icon.constScanLine(y));
        // No step in the loop header: the body moves x to the end of the run. As end is at least x
        // + 1, the loop cannot stall.
        for (int x = 0; x < icon.width();) {
            const QRgb colour = line[x];
            int end = x + 1;
            while (end < icon.width() && line[end] == colour) ++end;
            // Fully transparent runs are left out, whatever colour bits they carry, so the
            // background stays unpainted.
            if (qAlpha(colour) != 0) {
                auto [slot, added] = runs.try_emplace(colour);
                if (added) order.push_back(colour);
                // Draws a closed rectangle one unit high: right by the length, down 1, back by the
                // length. In row 6 of kPalette nine black pixels start at x = 10, which gives "M10
                // 6h9v1h-9z". Runs are joined along a row only, not from row to row.
                slot->second += QStringLiteral("M%1 %2h%3v1h-%3z").arg(x).arg(y).arg(end - x);
            }
            x = end;
        }
    }
    // arg() replaces each occurrence of a number, so the width and height also fill the view box,
    // making one unit of the path data one pixel of the picture.
    QString svg = QStringLiteral(
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" "
                      "viewBox=\"0 0 %1 %2\" shape-rendering=\"crispEdges\">\n")
                      .arg(icon.width())
                      .arg(icon.height());
    for (QRgb colour : order) {
        // The mask drops the alpha byte, and the zero padding keeps six digits: navy, 0xff000080,
        // becomes "#000080" and not "#80".
        QString fill = QStringLiteral("#%1").arg(colour & 0xffffffu, 6, 16, QLatin1Char('0'));
        QString opacity;
        // For partly transparent pixels, which the program's own artwork does not have; an alpha
        // of 100 gives 0.3922.
        if (qAlpha(colour) != 255) opacity = QStringLiteral(" fill-opacity=\"%1\"").arg(qAlpha(colour) / 255.0, 0, 'g', 4);
        svg += QStringLiteral("<path fill=\"%1\"%2 d=\"%3\"/>\n").arg(fill, opacity, runs[colour]);
    }
    svg += QStringLiteral("</svg>\n");
    return svg;
}

// Stops at the first failure and leaves the files written so far in place. With an empty list of
// sizes only the SVG is written.
Status writeThemeIcons(const QString& hicolorRoot, std::span<const int> sizes) {
    const QImage icon = mainWindowIcon();
    for (int size : sizes) {
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(hicolorRoot).arg(size);
        // mkpath also makes missing parents and succeeds when the folder is already there, so the
        // icons can be written again over an earlier set.
        if (!QDir().mkpath(folder))
            return makeError("cannot create the folder " + folder.toStdString());
        const QString file = folder + QStringLiteral("/kestrelle.png");
        // Each size is scaled from the 32 x 32 original, not from the size before it, so blur does
        // not build up along the list.
        const QImage scaled = scaledIcon(icon, size);
        // A size below 1 arrives here as a null image and is reported in the same way as a failed
        // save.
        if (scaled.isNull() || !scaled.save(file, "PNG"))
            return makeError("cannot write the icon " + file.toStdString());
    }
    const QString folder = hicolorRoot + QStringLiteral("/scalable/apps");
    if (!QDir().mkpath(folder)) return makeError("cannot create the folder " + folder.toStdString());
    const QString file = folder + QStringLiteral("/kestrelle.svg");
    QFile svg(file);
    // Encoded before writing because write() counts bytes, and its result is compared with this
    // size.
    const QByteArray text = iconSvg(icon).toUtf8();
    // The order matters: open, write, flush, each tried only if the one before succeeded. QFile
    // buffers what it is given, so a full disk may first show at the flush; without it the
    // function could report success for an incomplete file. Truncate clears the tail of a longer
    // older file.
    if (!svg.open(QIODevice::WriteOnly | QIODevice::Truncate) || svg.write(text) != text.size() || !svg.flush())
        return makeError("cannot write the icon " + file.toStdString());
    return Status::success();
}

}  // namespace kestrelle::artwork
