// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile pictures of up to 16 MB, each loaded as the program loads it
// (loadFile: read, decode or refuse, and for a metafile the cost of playing
// it at its natural size), then drawn as a picture box draws it at its
// natural size. The goal each is held to: loaded or refused within 2 s, and
// at its peak no more than 1.5 times the decoded picture over the memory in
// use before (peak_MB against decoded_MB; refused files decode nothing).
// The inputs are the crafted files of tests/data/malformed/ at the full
// size the faults were first found at; today's formats (the Today_ rows)
// are read with Qt's readers on, as ExtraPictures has them read. Peak is
// VmHWM, reset before each load (/proc/self/clear_refs), less VmRSS then.
#include "platform/picture/picture.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <zlib.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <string_view>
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

// --- today's formats ----------------------------------------------------

Bytes bigEndian32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v)};
}

// zlib's stream of `count` copies of `piece`.
Bytes deflated(const Bytes& piece, std::size_t count) {
    z_stream z{};
    deflateInit(&z, 9);
    Bytes out;
    std::vector<std::uint8_t> buffer(1 << 16);
    for (std::size_t i = 0; i <= count; ++i) {
        const bool last = i == count;
        z.next_in = last ? nullptr : const_cast<Bytef*>(piece.data());
        z.avail_in = last ? 0 : static_cast<uInt>(piece.size());
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            out.insert(out.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
        } while (z.avail_out == 0 || (last && z.avail_in != 0));
    }
    deflateEnd(&z);
    return out;
}

Bytes pngChunk(const char* kind, const Bytes& data) {
    Bytes chunk(12 + data.size());
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) chunk[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    put32(0, static_cast<std::uint32_t>(data.size()));
    std::memcpy(chunk.data() + 4, kind, 4);
    if (!data.empty()) std::memcpy(chunk.data() + 8, data.data(), data.size());
    put32(8 + data.size(), static_cast<std::uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(4 + data.size()))));
    return chunk;
}

// A PNG of all-zero rows, with chunks before and after its pixels.
Bytes png(std::uint32_t width, std::uint32_t height, unsigned depth, unsigned colour, const Bytes& before = {},
          const Bytes& after = {}) {
    const unsigned channels = colour == 0 || colour == 3 ? 1 : colour == 2 ? 3 : colour == 4 ? 2 : 4;
    Bytes header = bigEndian32(width);
    const Bytes h = bigEndian32(height);
    header.insert(header.end(), h.begin(), h.end());
    header.insert(header.end(), {static_cast<std::uint8_t>(depth), static_cast<std::uint8_t>(colour), 0, 0, 0});
    Bytes row(1 + (std::size_t{width} * channels * depth + 7) / 8, 0);
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const Bytes& part : {pngChunk("IHDR", header), before, pngChunk("IDAT", deflated(row, height)), after, pngChunk("IEND", {})})
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A zTXt (or compressed iTXt) chunk inflating to 8 MB.
Bytes textChunk(const char* kind) {
    Bytes data = std::string_view(kind) == "zTXt" ? Bytes{'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0}
                                                  : Bytes{'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 1, 0, 0, 0};
    const Bytes text = deflated(Bytes(1 << 20, 0), 8);
    data.insert(data.end(), text.begin(), text.end());
    return pngChunk(kind, data);
}

Bytes segment(std::uint8_t code, const Bytes& payload) {
    Bytes out{0xFF, code, static_cast<std::uint8_t>((payload.size() + 2) >> 8), static_cast<std::uint8_t>(payload.size() + 2)};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// A grey JPEG of flat blocks (see tests/data/malformed/make_crafted.py):
// the DC scan, then `acScans` AC scans, each of one byte of data.
Bytes jpegGrey(unsigned width, unsigned height, std::size_t acScans, bool progressive, std::size_t padding = 0) {
    Bytes out{0xFF, 0xD8};
    const auto add = [&](const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); };
    Bytes quant{0};
    quant.resize(65, 1);
    add(segment(0xDB, quant));
    add(segment(progressive ? 0xC2 : 0xC0, {8, static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height),
                                            static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width), 1, 1,
                                            0x11, 0}));
    for (std::uint8_t table : {std::uint8_t{0x00}, std::uint8_t{0x10}}) {
        Bytes huffman{table, 1};
        huffman.resize(17, 0);
        huffman.push_back(0);
        add(segment(0xC4, huffman));
    }
    add(segment(0xDA, {1, 1, 0, 0, static_cast<std::uint8_t>(progressive ? 0 : 63), 0}));
    out.push_back(0x7F);
    out.resize(out.size() + padding, 0);
    for (std::size_t i = 0; i < acScans; ++i) {
        add(segment(0xDA, {1, 1, 0, 1, 63, 0}));
        out.push_back(0x7F);
    }
    add({0xFF, 0xD9});
    return out;
}

Bytes written(const QImage& image, const char* format, bool progressive = false) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return {data.begin(), data.end()};
}

// A deflated TIFF of zero floating-point samples (RGBA, 32 bits each).
Bytes tiffFloat(std::uint32_t width, std::uint32_t height) {
    const Bytes strip = deflated(Bytes(std::size_t{width} * 16, 0), height);
    Writer w;
    w.u8('I').u8('I').u16(42).u32(8);
    const std::vector<std::array<std::uint32_t, 3>> entries = {
        {256, 4, width}, {257, 4, height}, {258, 3, 32}, {259, 3, 8}, {262, 3, 2}, {273, 4, 0}, {277, 3, 4},
        {278, 4, height}, {279, 4, static_cast<std::uint32_t>(strip.size())}, {284, 3, 1}, {338, 3, 2}, {339, 3, 3}};
    const std::uint32_t dataAt = 8 + 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
    w.u16(static_cast<unsigned>(entries.size()));
    for (const auto& [tag, type, value] : entries) {
        w.u16(tag).u16(type).u32(1);
        const std::uint32_t v = tag == 273 ? dataAt : value;
        if (type == 3) w.u16(v).u16(0);
        else w.u32(v);
    }
    return w.u32(0).raw(strip).bytes;
}

// One frame of 1 x 1 on a logical screen of that size.
Bytes gifScreen(unsigned width, unsigned height) {
    Writer w;
    for (char c : std::string("GIF89a")) w.u8(static_cast<unsigned char>(c));
    w.u16(width).u16(height).u8(0x80).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0xFF).u8(0xFF).u8(0xFF);
    w.u8(0x2C).u16(0).u16(0).u16(1).u16(1).u8(0).u8(2).u8(2).u8(0x44).u8(0x01).u8(0).u8(0x3B);
    return w.bytes;
}

// An icon directory of one PNG entry.
Bytes iconOf(const Bytes& entry) {
    Writer w;
    w.u16(0).u16(1).u16(1).u8(1).u8(1).u8(0).u8(0).u16(1).u16(32).u32(static_cast<std::uint32_t>(entry.size())).u32(22);
    return w.raw(entry).bytes;
}

void addTodaysFormats(std::map<std::string, Bytes>& m) {
    const Bytes ztxt = repeated(textChunk("zTXt"), 600);
    m["Today_PngZtxt600BeforeThePixels"] = png(1, 1, 8, 6, ztxt);
    m["Today_PngItxt600AfterThePixels"] = png(1, 1, 8, 6, {}, repeated(textChunk("iTXt"), 600));
    m["Today_IcoPngEntryZtxt600"] = iconOf(png(1, 1, 8, 6, ztxt));
    m["Today_JpegScans20000"] = jpegGrey(8, 8, 19999, true);
    m["Today_JpegScans100000"] = jpegGrey(8, 8, 99999, true);
    m["Today_JpegScans600Over16384Square"] = jpegGrey(16384, 16384, 599, true);
    m["Today_Jpeg333BytesDeclaring16384Square"] = jpegGrey(16384, 16384, 0, false, 176);
    m["Today_TiffFloat8192Square"] = tiffFloat(8192, 8192);
    m["Today_TiffFloat4096Square"] = tiffFloat(4096, 4096);
    QImage deep(4096, 4096, QImage::Format_RGBA64);
    deep.fill(QColor(10, 20, 30, 200));
    m["Today_Tiff16Bit4096Square"] = written(deep, "tiff");
    m["Today_Png16Bit8192x4096"] = png(8192, 4096, 16, 2);
    m["Today_PngOneBit16384Square"] = png(16384, 16384, 1, 0);
    m["Today_GifScreen16000Square"] = gifScreen(16000, 16000);
    QImage photo(6000, 4000, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) line[x] = qRgb(x * 255 / 6000, y * 255 / 4000, (x * y) % 251);
    }
    // Legitimate: a 24-megapixel photograph, baseline and progressive.
    m["Today_JpegBaseline24MP"] = written(photo, "jpeg");
    m["Today_JpegProgressive24MP"] = written(photo, "jpeg", true);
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
        addTodaysFormats(m);
        return m;
    }();
    return files;
}

std::uint64_t statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::stoull(line.substr(std::strlen(field)));
    return 0;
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
    const auto readers = name.rfind("Today_", 0) == 0 ? kestrelle::picture::Readers::WithQt : kestrelle::picture::Readers::Classic;
    std::uint64_t peakKb = 0, decodedBytes = 0;
    for (auto _ : state) {
        std::ofstream("/proc/self/clear_refs") << "5";
        const std::uint64_t before = statusKb("VmRSS:");
        auto picture = kestrelle::picture::loadFile(file, readers);
        peakKb = std::max(peakKb, statusKb("VmHWM:") - std::min(before, statusKb("VmHWM:")));
        refused = !picture.ok();
        if (refused) {
            why = picture.error().message;
            continue;
        }
        decodedBytes = picture->isMetafile() ? 0 : static_cast<std::uint64_t>(picture->image().sizeInBytes());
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
    state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024;
    state.counters["decoded_MB"] = static_cast<double>(decodedBytes) / (1 << 20);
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
