// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up to both windows shown: building the main window and its controls,
// then its load handling (version check, the viewer, the desktop colour,
// showing both windows, previewing the first picture of the start folder),
// in the samples folder, on Qt's offscreen platform.

#include "app/program.h"
#include "main_window/form3.h"
#include "platform/files/drive_map.h"
#include "platform/forms/runtime.h"
#include "platform/host/real_host.h"
#include "preview/form2.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

// The real host, with samples/ as the folder the program starts in. The
// process itself stays in the folder it was started from, so paths among
// the benchmark's options (--benchmark_out=...) mean what they meant there.
class SamplesHost : public kestrelle::RealHost {
public:
    std::filesystem::path workingFolder() const override {
        return std::filesystem::path(KESTRELLE_SOURCE_DIR) / "samples";
    }
};

void BM_StartupToBothWindowsShown(benchmark::State& state) {
    for (auto _ : state) {
        kestrelle::form3().Load();
        if (!kestrelle::form3().Visible() || !kestrelle::form2().Visible()) state.SkipWithError("windows not shown");
        QCoreApplication::processEvents();
        state.PauseTiming();
        kestrelle::destroyWindows();
        kestrelle::resetProgramState();
        kestrelle::resetDriveMap();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupToBothWindowsShown)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir windows;
    qputenv("KESTRELLE_WINDIR", windows.path().toLocal8Bit());

    // The process's own start: the application object, the host and the look.
    QElapsedTimer processStart;
    processStart.start();
    QApplication app(argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    kestrelle::setHost(std::make_unique<SamplesHost>());
    kestrelle::forms::initialiseRuntime();
    kestrelle::forms::setApplicationTitle(kestrelle::kApplicationTitle);
    const double setupMs = static_cast<double>(processStart.nsecsElapsed()) / 1e6;
    benchmark::AddCustomContext("application set-up (ms, once)", std::to_string(setupMs));

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
