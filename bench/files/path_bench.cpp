// Translating drive-letter paths to host paths for deep folders: names given
// in the case they have on disk, and in lower case as the lists show them
// (each such name is looked for without regard to case), in folders that
// hold many other entries.

#include "platform/files/drive_map.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Tree {
    fs::path root;
    std::string exact;  // drive-letter path with names as on disk
    std::string lower;  // the same in lower case
};

// depth levels "Level<N>", each folder holding `siblings` other files.
const Tree& tree(int depth, int siblings) {
    static std::map<std::pair<int, int>, Tree> trees;
    auto& t = trees[{depth, siblings}];
    if (!t.root.empty()) return t;
    char pattern[] = "/tmp/kestrelle-path-bench-XXXXXX";
    t.root = mkdtemp(pattern);
    fs::path folder = t.root;
    t.exact = "c:";
    t.lower = "c:";
    for (int level = 0; level < depth; ++level) {
        for (int s = 0; s < siblings; ++s) std::ofstream(folder / ("Other" + std::to_string(s) + ".txt"));
        const std::string name = "Level" + std::to_string(level);
        folder /= name;
        fs::create_directory(folder);
        t.exact += "\\" + name;
        t.lower += "\\level" + std::to_string(level);
    }
    std::ofstream(folder / "Sky.BMP");
    t.exact += "\\Sky.BMP";
    t.lower += "\\sky.bmp";
    return t;
}

void translate(benchmark::State& state, bool lowerCase) {
    const Tree& t = tree(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const kestrelle::DriveMap map({kestrelle::Drive{'c', t.root, ""}});
    const std::string& path = lowerCase ? t.lower : t.exact;
    for (auto _ : state) {
        auto host = map.toHost(path);
        if (!host) state.SkipWithError(host.error().message.c_str());
        benchmark::DoNotOptimize(host);
    }
}

void BM_ToHostExactCase(benchmark::State& state) { translate(state, false); }
void BM_ToHostLowerCase(benchmark::State& state) { translate(state, true); }

BENCHMARK(BM_ToHostExactCase)->Args({5, 0})->Args({40, 0})->Args({40, 200});
BENCHMARK(BM_ToHostLowerCase)->Args({5, 0})->Args({40, 0})->Args({40, 200});

}  // namespace

BENCHMARK_MAIN();
