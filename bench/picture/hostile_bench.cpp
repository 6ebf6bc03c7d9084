// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile pictures of up to 16 MB, each loaded as the program loads it
// (loadFile: read, decode or refuse, and for a metafile the cost of playing
// it at its natural size), then drawn as a picture box draws it at its
// natural size. The goal each is held to: loaded or refused within 2 s, and
// never more memory than the limits allow. The inputs are the crafted files
// of tests/data/malformed/ at the full size the faults were first found at.
#include "platform/picture/picture.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using kestrelle::picture::Limits;
using Bytes = std::vector<std::uint8_t>;

class Writer {
public:
    Writer& u8(unsigned v) { bytes.push_back(static_cast<std::uint8_t>(v)); return *this; }
    Writer& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    Writer& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Writer& raw(const Bytes& b) { bytes.insert(bytes.end(), b.begin(), b.end()); return *this; }
    Bytes bytes;
};

Bytes bitmap(std::int32_t width, std::int32_t height, unsigned bits, unsigned compression, const Bytes& pixels) {
    const unsigned colours = bits <= 8 ? 1u << bits : 0;
    const std::uint32_t offset = 14 + 40 + colours * 4;
    Writer w;
    w.u8('B').u8('M').u32(offset + static_cast<std::uint32_t>(pixels.size())).u32(0).u32(offset);
    w.u32(40).u32(static_cast<std::uint32_t>(width)).u32(static_cast<std::uint32_t>(height)).u16(1).u16(bits).u32(compression);
    w.u32(static_cast<std::uint32_t>(pixels.size())).u32(0).u32(0).u32(colours).u32(0);
    for (unsigned i = 0; i < colours; ++i) w.u32(i * 0x010101u);
    return w.raw(pixels).bytes;
}

Bytes repeated(const Bytes& piece, std::size_t times) {
    Bytes out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out.insert(out.end(), piece.begin(), piece.end());
    return out;
}

// A metafile: the records given, a window of 100 x 100, a placeable header
// of one unit an inch when asked (the largest natural size).
Bytes metafile(const std::function<void(Writer&)>& records, bool hugeNatural) {
    Writer body;
    const auto record = [&](unsigned function, std::initializer_list<int> words) {
        body.u32(static_cast<std::uint32_t>(3 + words.size())).u16(function);
        for (int v : words) body.u16(static_cast<unsigned>(v) & 0xFFFF);
    };
    record(0x020B, {0, 0});
    record(0x020C, {100, 100});
    records(body);
    body.u32(3).u16(0);
    Writer out;
    if (hugeNatural) out.u32(0x9AC6CDD7).u16(0).u16(0).u16(0).u16(100).u16(100).u16(1).u32(0).u16(0);
    out.u16(1).u16(9).u16(0x0300).u32(static_cast<std::uint32_t>(9 + body.bytes.size() / 2)).u16(0).u32(0).u16(0);
    return out.raw(body.bytes).bytes;
}

void record(Writer& w, unsigned function, const std::vector<int>& words, const Bytes& tail = {}) {
    w.u32(static_cast<std::uint32_t>(3 + words.size() + (tail.size() + 1) / 2)).u16(function);
    for (int v : words) w.u16(static_cast<unsigned>(v) & 0xFFFF);
    w.raw(tail);
    if (tail.size() % 2) w.u8(0);
}

void redBrush(Writer& w) {
    record(w, 0x02FC, {0, 0xFF, 0, 0});
    record(w, 0x012D, {0});
}

const std::map<std::string, Bytes>& inputs() {
    static const std::map<std::string, Bytes> files = [] {
        std::map<std::string, Bytes> m;
        m["Rle8CounterOverflow16MB"] = bitmap(16, 1, 8, 1, repeated({0xFF, 0x00}, 8421505));
        m["Rle8TinyClaiming16384Square"] = bitmap(16384, 16384, 8, 1, repeated({0x00, 0x00}, 80));
        m["Rle4TinyDeclaring2554x18803"] = bitmap(2554, 18803, 4, 2, repeated({0x10, 0x11}, 90));
        // Legitimate and large: 16 MB of 1-bit rows make a 128-megapixel picture.
        m["Bmp1Of16MB"] = bitmap(16384, 8192, 1, 0, Bytes(16384u / 8 * 8192, 0x5A));
        m["Bmp24Of16MB"] = bitmap(2896, 1930, 24, 0, Bytes(2896u * 3 * 1930, 0x77));
        m["WmfFullCanvasRectangles100000"] = metafile([](Writer& w) {
            redBrush(w);
            for (int i = 0; i < 100000; ++i) record(w, 0x041B, {100, 100, 0, 0});
        }, true);
        m["WmfPolygons20Of16383Points"] = metafile([](Writer& w) {
            redBrush(w);
            std::vector<int> points{16383};
            for (int i = 0; i < 16383; ++i) points.push_back(i * 100 / 16383), points.push_back(i % 2 ? 100 : 0);
            for (int k = 0; k < 20; ++k) record(w, 0x0324, points);
        }, true);
        m["WmfEllipses20000"] = metafile([](Writer& w) {
            redBrush(w);
            record(w, 0x02FA, {0, 3, 0, 0, 0});
            record(w, 0x012D, {1});
            for (int i = 0; i < 20000; ++i) record(w, 0x0418, {100, 100, 0, 0});
        }, true);
        m["WmfStretchBlitsOfTinyRle16384Square"] = metafile([](Writer& w) {
            Writer dib;
            dib.u32(40).u32(16384).u32(16384).u16(1).u16(8).u32(1).u32(4).u32(0).u32(0).u32(2).u32(0).u32(0).u32(0xFFFFFF);
            dib.u8(0).u8(0).u8(0).u8(1);
            for (int i = 0; i < 20; ++i) record(w, 0x0B41, {0x0020, 0x00CC, 16384, 16384, 0, 0, 100, 100, 0, 0}, dib.bytes);
        }, true);
        m["WmfObjects65535"] = metafile([](Writer& w) {
            for (int i = 0; i < 65535; ++i) record(w, 0x02FC, {0, 0xFF, 0, 0});
            record(w, 0x012D, {65534});
            record(w, 0x041B, {100, 100, 0, 0});
        }, false);
        return m;
    }();
    return files;
}

// Loads the file as the program does, with this machine's limits; draws
// what loads at its natural size into a picture box's image.
void load(benchmark::State& state, const std::string& name) {
    QTemporaryDir dir;
    const std::filesystem::path file = dir.filePath(QString::fromStdString(name)).toStdString();
    const Bytes& bytes = inputs().at(name);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bool refused = false;
    std::string why;
    for (auto _ : state) {
        auto picture = kestrelle::picture::loadFile(file);
        refused = !picture.ok();
        if (refused) {
            why = picture.error().message;
            continue;
        }
        picture->prepare();
        QImage box(picture->naturalSize(), QImage::Format_RGB32);
        box.fill(qRgb(192, 192, 192));
        QPainter painter(&box);
        picture->draw(painter, QRect(QPoint(0, 0), picture->naturalSize()));
        painter.end();
        benchmark::DoNotOptimize(box);
    }
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / (1 << 20);
    state.counters["refused"] = refused ? 1 : 0;
    state.SetLabel(refused ? why.substr(why.find(": ") + 2) : "loaded and drawn");
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);  // fonts, as in the program
    for (const auto& [name, bytes] : inputs()) {
        (void)bytes;
        benchmark::RegisterBenchmark(("BM_Load_" + name).c_str(), [name = name](benchmark::State& s) { load(s, name); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
