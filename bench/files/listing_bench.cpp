// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a big folder: the floor (one readdir pass and a sort of the
// names, written apart from the project), the files layer's read of it
// (the host's directory read, names in lower case, sorted, pictures
// picked), what the lists make of the entries once read, and the
// program's folder list opening it
// with the file list following (Dir1's path set, File1 listing the same
// folder), at 5,000 and 50,000 pictures; each case beside the others in one
// run, the folder warm.

#include "app/program.h"
#include "main_window/form3.h"
#include "platform/files/drive_map.h"
#include "platform/files/folder_contents.h"
#include "platform/files/listing.h"
#include "platform/common/directory_reader.h"
#include "platform/forms/runtime.h"
#include "platform/real_host/real_host.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <dirent.h>

namespace {

namespace fs = std::filesystem;

// root/big<N>/ holds N pictures named like a camera's (IMG_0001.JPG.bmp ...)
// and root/small/ ten, so opening one folder from the other lists both.
const fs::path& root() {
    static fs::path path = [] {
        char pattern[] = "/tmp/kestrelle-listing-bench-XXXXXX";
        return fs::path(mkdtemp(pattern));
    }();
    return path;
}

const fs::path& folder(int count) {
    static std::map<int, fs::path> made;
    auto& path = made[count];
    if (!path.empty()) return path;
    path = root() / ("big" + std::to_string(count));
    fs::create_directories(path);
    for (int i = 0; i < count; ++i) {
        std::string name = std::to_string(i);
        std::ofstream(path / ("IMG_" + std::string(6 - std::min<std::size_t>(6, name.size()), '0') + name + ".BMP"));
    }
    fs::create_directories(root() / "small");
    return path;
}

void BM_Floor_ReaddirAndSort(benchmark::State& state) {
    const fs::path& path = folder(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<std::string> names;
        DIR* dir = opendir(path.c_str());
        while (const dirent* e = readdir(dir))
            if (e->d_name[0] != '.') names.emplace_back(e->d_name);
        closedir(dir);
        std::sort(names.begin(), names.end());
        benchmark::DoNotOptimize(names.data());
    }
}

void BM_ReadFolderAndPickPictures(benchmark::State& state) {
    folder(static_cast<int>(state.range(0)));
    const kestrelle::DriveMap map({kestrelle::Drive{'c', root(), ""}});
    const std::string dos = "c:\\big" + std::to_string(state.range(0));
    for (auto _ : state) {
        auto read = kestrelle::rereadFolder(map, dos);
        if (!read) state.SkipWithError(read.error().message.c_str());
        auto pictures = kestrelle::matchingFiles(**read, "*.bmp;*.ico;*.wmf;*.rle");
        benchmark::DoNotOptimize(pictures.data());
    }
}

// What the lists make of a folder's entries once they are read (the part
// of a read the start folder's thread does besides the reading).
void BM_ContentsOfARead(benchmark::State& state) {
    const fs::path& path = folder(static_cast<int>(state.range(0)));
    auto listing = kestrelle::readDirectoryEntries(path);
    if (!listing) {
        state.SkipWithError(listing.error().message.c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        kestrelle::DirectoryListing copy = *listing;
        state.ResumeTiming();
        std::vector<kestrelle::NameOnDisk> names;
        auto contents = kestrelle::folderContents(std::move(copy), "c:\\big", path, root(), nullptr, &names);
        benchmark::DoNotOptimize(contents.files.data());
        benchmark::DoNotOptimize(names.data());
    }
}

void BM_OpenFolderInTheLists(benchmark::State& state) {
    folder(static_cast<int>(state.range(0)));
    kestrelle::Form3& f = kestrelle::form3();
    const std::string big = "c:\\big" + std::to_string(state.range(0));
    for (auto _ : state) {
        kestrelle::forms::runHandler([&] { f.Dir1.setPath(big); });
        if (f.File1.ListCount() != state.range(0)) state.SkipWithError("File1 did not follow");
        state.PauseTiming();
        kestrelle::forms::runHandler([&] { f.Dir1.setPath("c:\\small"); });
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_Floor_ReaddirAndSort)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFolderAndPickPictures)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContentsOfARead)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
// A list's read runs beside the interface thread, which waits for it: wall
// time, not the interface thread's processor time.
BENCHMARK(BM_OpenFolderInTheLists)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir windows;
    qputenv("KESTRELLE_WINDIR", windows.path().toLocal8Bit());
    qputenv("KESTRELLE_DRIVES", ("c=" + root().string()).c_str());
    std::filesystem::current_path(root());
    QApplication app(argc, argv);
    kestrelle::setHost(std::make_unique<kestrelle::RealHost>());
    kestrelle::forms::initialiseRuntime();
    kestrelle::forms::setApplicationTitle(kestrelle::kApplicationTitle);
    folder(5000);
    folder(50000);
    kestrelle::form3().Show();
    QCoreApplication::processEvents();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    kestrelle::destroyWindows();
    std::error_code ec;
    fs::remove_all(root(), ec);
    return 0;
}
