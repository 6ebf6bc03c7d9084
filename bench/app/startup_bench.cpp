// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up to both windows shown: building the main window and its controls,
// then its load handling (version check, the viewer, the desktop colour,
// showing both windows, previewing the first picture of the start folder),
// in the samples folder or the one given with --start-folder=PATH, on Qt's
// offscreen platform.

#include "app/program.h"
#include "main_window/form3.h"
#include "platform/files/drive_map.h"
#include "platform/forms/runtime.h"
#include "platform/real_host/real_host.h"
#include "preview/form2.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string_view>

namespace {

// The real host, with samples/ (or the folder asked for) as the folder the
// program starts in. The process itself stays in the folder it was started
// from, so paths among the benchmark's options (--benchmark_out=...) mean
// what they meant there.
class StartFolderHost : public kestrelle::RealHost {
public:
    explicit StartFolderHost(std::filesystem::path folder) : folder_(std::move(folder)) {}
    std::filesystem::path workingFolder() const override { return folder_; }

private:
    std::filesystem::path folder_;
};

// Takes --start-folder=PATH out of the arguments: the samples folder when
// it is not given. A relative path is taken from the folder the benchmark
// was started in.
std::filesystem::path takeStartFolder(int& argc, char** argv) {
    constexpr std::string_view option = "--start-folder=";
    std::filesystem::path folder = std::filesystem::path(KESTRELLE_SOURCE_DIR) / "samples";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]).substr(0, option.size()) == option)
            folder = std::filesystem::absolute(argv[i] + option.size());
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return folder;
}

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
    const std::filesystem::path startFolder = takeStartFolder(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir windows;
    qputenv("KESTRELLE_WINDIR", windows.path().toLocal8Bit());

    // The process's own start: the application object, the host and the look.
    QElapsedTimer processStart;
    processStart.start();
    QApplication app(argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    kestrelle::setHost(std::make_unique<StartFolderHost>(startFolder));
    kestrelle::forms::initialiseRuntime();
    kestrelle::forms::setApplicationTitle(kestrelle::kApplicationTitle);
    const double setupMs = static_cast<double>(processStart.nsecsElapsed()) / 1e6;
    benchmark::AddCustomContext("application set-up (ms, once)", std::to_string(setupMs));

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
