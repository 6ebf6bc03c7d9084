// SPDX-License-Identifier: GPL-3.0-or-later
// Translating drive-letter paths to host paths, beside the rival that lists
// every parent folder on every call, in the same run:
//
// - Deep paths: 40 folders "Level<N>", each holding 0 or 200 other files,
//   names given in the case they have on disk (one stat per level) and in
//   lower case as the lists show them (each name then looked for without
//   regard to case). The rival stats the exact name first too, and lists the
//   folder only when that fails.
// - A folder of 50,000 files: the first lookup of a lower-case name after the
//   folder changed (ours reads and indexes the whole folder, the rival lists
//   it until the name turns up), and the lookups after it (ours from the
//   index, the rival lists again). The names asked for lie all through the
//   folder's listing order, so the rival reads half the folder on average.

#include "platform/files/drive_map.h"
#include "platform/files/names.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using kestrelle::names::foldCase;

// The rival: each name stat'ed as given, and when it is not there, its
// folder listed and every entry compared without regard to case, on every
// call.
std::optional<fs::path> toHostByListing(const fs::path& root, const std::vector<std::string>& names) {
    fs::path current = root;
    for (const std::string& name : names) {
        std::error_code ec;
        if (fs::exists(fs::symlink_status(current / name, ec))) {
            current /= name;
            continue;
        }
        const std::string wanted = foldCase(name);
        bool found = false;
        for (fs::directory_iterator entry(current, ec), end; !ec && entry != end; entry.increment(ec)) {
            if (foldCase(entry->path().filename().string()) == wanted) {
                current = entry->path();
                found = true;
                break;
            }
        }
        if (!found) return std::nullopt;
    }
    return current;
}

// The folders the cases build, removed when the run ends.
std::vector<fs::path>& scratchFolders() {
    static std::vector<fs::path> folders;
    return folders;
}

fs::path scratchFolder() {
    char pattern[] = "/tmp/kestrelle-path-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) std::abort();
    scratchFolders().emplace_back(made);
    return made;
}

// --- deep paths ---------------------------------------------------------------

struct Tree {
    fs::path root;
    std::string exact;  // drive-letter path with names as on disk
    std::string lower;  // the same in lower case
    std::vector<std::string> exactNames, lowerNames;
};

// depth levels "Level<N>", each folder holding `siblings` other files.
const Tree& tree(int depth, int siblings) {
    static std::map<std::pair<int, int>, Tree> trees;
    auto& t = trees[{depth, siblings}];
    if (!t.root.empty()) return t;
    t.root = scratchFolder();
    fs::path folder = t.root;
    t.exact = "c:";
    t.lower = "c:";
    for (int level = 0; level < depth; ++level) {
        for (int s = 0; s < siblings; ++s) std::ofstream(folder / ("Other" + std::to_string(s) + ".txt"));
        const std::string name = "Level" + std::to_string(level);
        folder /= name;
        fs::create_directory(folder);
        t.exactNames.push_back(name);
        t.lowerNames.push_back("level" + std::to_string(level));
    }
    std::ofstream(folder / "Sky.BMP");
    t.exactNames.push_back("Sky.BMP");
    t.lowerNames.push_back("sky.bmp");
    for (const std::string& n : t.exactNames) t.exact += "\\" + n;
    for (const std::string& n : t.lowerNames) t.lower += "\\" + n;
    return t;
}

void translateOurs(benchmark::State& state, bool lowerCase) {
    const Tree& t = tree(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const kestrelle::DriveMap map({kestrelle::Drive{'c', t.root, ""}});
    const std::string& path = lowerCase ? t.lower : t.exact;
    for (auto _ : state) {
        auto host = map.toHost(path);
        if (!host) state.SkipWithError(host.error().message.c_str());
        benchmark::DoNotOptimize(host);
    }
}

void translateRival(benchmark::State& state, bool lowerCase) {
    const Tree& t = tree(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const std::vector<std::string>& names = lowerCase ? t.lowerNames : t.exactNames;
    for (auto _ : state) {
        auto host = toHostByListing(t.root, names);
        if (!host) state.SkipWithError("not found");
        benchmark::DoNotOptimize(host);
    }
}

void BM_ToHostExactCase(benchmark::State& state) { translateOurs(state, false); }
void BM_ToHostExactCase_RivalListing(benchmark::State& state) { translateRival(state, false); }
void BM_ToHostLowerCase(benchmark::State& state) { translateOurs(state, true); }
void BM_ToHostLowerCase_RivalListing(benchmark::State& state) { translateRival(state, true); }

BENCHMARK(BM_ToHostExactCase)->Args({5, 0})->Args({40, 0})->Args({40, 200});
BENCHMARK(BM_ToHostExactCase_RivalListing)->Args({5, 0})->Args({40, 0})->Args({40, 200});
BENCHMARK(BM_ToHostLowerCase)->Args({5, 0})->Args({40, 0})->Args({40, 200});
BENCHMARK(BM_ToHostLowerCase_RivalListing)->Args({5, 0})->Args({40, 0})->Args({40, 200});

// --- one folder of 50,000 files ---------------------------------------------

constexpr int kEntries = 50000;
constexpr int kAsked = 64;  // names asked for in turn, spread through the folder

struct BigFolder {
    fs::path root;  // holds "Pictures" with the files
    std::vector<std::string> dosPaths;  // c:\pictures\<name in lower case>
    std::vector<std::vector<std::string>> names;
};

const BigFolder& bigFolder() {
    static BigFolder f;
    if (!f.root.empty()) return f;
    f.root = scratchFolder();
    const fs::path folder = f.root / "Pictures";
    fs::create_directory(folder);
    for (int i = 0; i < kEntries; ++i) {
        const std::string name = "Photo" + std::to_string(i) + ".BMP";
        const int fd = ::open((folder / name).c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd < 0) std::abort();
        ::close(fd);
    }
    // Every (kEntries / kAsked)-th name of the listing order.
    std::vector<std::string> listed;
    for (const auto& entry : fs::directory_iterator(folder)) listed.push_back(entry.path().filename().string());
    for (int k = 0; k < kAsked; ++k) {
        const std::string lower = kestrelle::names::lowerCase(listed[listed.size() * k / kAsked]);
        f.dosPaths.push_back("c:\\pictures\\" + lower);
        f.names.push_back({"pictures", lower});
    }
    return f;
}

// Moves the folder's modification time on, as a change to it does, so the
// next lookup reads it again.
void touch(const fs::path& folder) {
    static long tick = 0;
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000 + ++tick, 0}};
    if (::utimensat(AT_FDCWD, folder.c_str(), times, 0) != 0) std::abort();
}

void BM_BigFolderFirstLookup(benchmark::State& state) {
    const BigFolder& f = bigFolder();
    const kestrelle::DriveMap map({kestrelle::Drive{'c', f.root, ""}});
    std::size_t k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        touch(f.root / "Pictures");
        state.ResumeTiming();
        auto host = map.toHost(f.dosPaths[k++ % f.dosPaths.size()]);
        if (!host || !fs::exists(*host)) state.SkipWithError("not found");
        benchmark::DoNotOptimize(host);
    }
}

void BM_BigFolderLaterLookup(benchmark::State& state) {
    const BigFolder& f = bigFolder();
    const kestrelle::DriveMap map({kestrelle::Drive{'c', f.root, ""}});
    touch(f.root / "Pictures");
    std::size_t k = 0;
    for (auto _ : state) {
        auto host = map.toHost(f.dosPaths[k++ % f.dosPaths.size()]);
        if (!host || !fs::exists(*host)) state.SkipWithError("not found");
        benchmark::DoNotOptimize(host);
    }
}

void BM_BigFolderLookup_RivalListing(benchmark::State& state) {
    const BigFolder& f = bigFolder();
    std::size_t k = 0;
    for (auto _ : state) {
        auto host = toHostByListing(f.root, f.names[k++ % f.names.size()]);
        if (!host) state.SkipWithError("not found");
        benchmark::DoNotOptimize(host);
    }
}

BENCHMARK(BM_BigFolderFirstLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigFolderLaterLookup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BigFolderLookup_RivalListing)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    for (const fs::path& folder : scratchFolders()) fs::remove_all(folder, ec);
    return 0;
}
