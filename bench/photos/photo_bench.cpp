// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a 24-megapixel photograph (6000 x 4000), each case beside Qt's own
// reader doing the same work on the same file in the same run: the engine's
// entry point with Qt's readers on (file read, header check, completeness
// check, decode, orientation, colour conversion, the engine's pixel format)
// against QImageReader on the file with its orientation applied, and, for a
// picture with a colour profile, converted to sRGB as well. The files are
// made here: a photograph-like picture (gradients under fine noise) as JPEG
// at quality 90, the same with an EXIF orientation, with a Display P3
// profile, and as PNG.
#include "platform/picture/picture.h"
#include "tests/formats/photo_fixtures.h"

#include <QColorSpace>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

namespace photos = kestrelle::testing::photos;
using kestrelle::picture::Readers;

constexpr QSize kPhoto(6000, 4000);

const QTemporaryDir& folder() {
    static const QTemporaryDir dir;
    return dir;
}

std::string file(const char* name) { return folder().filePath(QString::fromLatin1(name)).toStdString(); }

// The four files, written once.
void makeFiles() {
    static const bool made = [] {
        QImage picture = photos::noisyGradient(kPhoto, 24);
        const QByteArray jpeg = photos::encoded(picture, "jpeg", 90);
        photos::writeFile(file("photo.jpg"), jpeg);
        photos::writeFile(file("turned.jpg"), photos::withExifOrientation(jpeg, 6));
        picture.setColorSpace(QColorSpace::DisplayP3);
        photos::writeFile(file("p3.jpg"), photos::encoded(picture, "jpeg", 90));
        picture.setColorSpace(QColorSpace());
        photos::writeFile(file("photo.png"), photos::encoded(picture, "png"));
        return true;
    }();
    (void)made;
}

void engine(benchmark::State& state, const char* name) {
    makeFiles();
    const std::string path = file(name);
    for (auto _ : state) {
        auto picture = kestrelle::picture::loadFile(path, Readers::WithQt);
        if (!picture) {
            state.SkipWithError(picture.error().message.c_str());
            return;
        }
        benchmark::DoNotOptimize(picture->image().constBits());
    }
}

void qtReader(benchmark::State& state, const char* name, bool toSrgb) {
    makeFiles();
    const QString path = QString::fromStdString(file(name));
    for (auto _ : state) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        QImage image = reader.read();
        if (image.isNull()) {
            state.SkipWithError(reader.errorString().toStdString().c_str());
            return;
        }
        if (toSrgb) image.convertToColorSpace(QColorSpace::SRgb);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_Jpeg_Engine(benchmark::State& s) { engine(s, "photo.jpg"); }
void BM_Jpeg_QImageReader(benchmark::State& s) { qtReader(s, "photo.jpg", false); }
void BM_JpegTurned_Engine(benchmark::State& s) { engine(s, "turned.jpg"); }
void BM_JpegTurned_QImageReader(benchmark::State& s) { qtReader(s, "turned.jpg", false); }
void BM_JpegDisplayP3_Engine(benchmark::State& s) { engine(s, "p3.jpg"); }
void BM_JpegDisplayP3_QImageReaderToSrgb(benchmark::State& s) { qtReader(s, "p3.jpg", true); }
void BM_Png_Engine(benchmark::State& s) { engine(s, "photo.png"); }
void BM_Png_QImageReader(benchmark::State& s) { qtReader(s, "photo.png", false); }

BENCHMARK(BM_Jpeg_Engine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Jpeg_QImageReader)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegTurned_Engine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegTurned_QImageReader)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegDisplayP3_Engine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegDisplayP3_QImageReaderToSrgb)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Png_Engine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Png_QImageReader)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Qt's image plugins are found through the application object, which
    // needs no display: Qt's offscreen platform unless another is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
