// SPDX-License-Identifier: GPL-3.0-or-later
// Filling the sorted list the catalogue uses, one entry at a time as a drive
// walk adds them, against inserting each entry at its sorted place in a
// vector and against sorting everything once.

#include "platform/forms/sorted_entries.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<std::string> catalogueEntries(std::size_t count) {
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::vector<std::string> entries;
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string name;
        for (int k = 0; k < 8; ++k) name += static_cast<char>(letter(random));
        entries.push_back(name + ".bmp\t\t" + std::to_string(i % 5000 + 1));
    }
    return entries;
}

void BM_SortedEntriesAddOneByOne(benchmark::State& state) {
    const auto entries = catalogueEntries(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        kestrelle::forms::SortedEntries list;
        for (const auto& e : entries) list.add(e);
        benchmark::DoNotOptimize(list.at(0));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same, with a read after every thousand entries, as the view catches up
// while a walk yields to the event loop.
void BM_SortedEntriesAddWithReads(benchmark::State& state) {
    const auto entries = catalogueEntries(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        kestrelle::forms::SortedEntries list;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            list.add(entries[i]);
            if (i % 1000 == 999) benchmark::DoNotOptimize(list.at(0));
        }
        benchmark::DoNotOptimize(list.at(0));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_VectorInsertAtSortedPlace(benchmark::State& state) {
    const auto entries = catalogueEntries(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::vector<std::string> list;
        for (const auto& e : entries) list.insert(std::upper_bound(list.begin(), list.end(), e), e);
        benchmark::DoNotOptimize(list.front());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SortOnce(benchmark::State& state) {
    const auto entries = catalogueEntries(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto list = entries;
        std::sort(list.begin(), list.end());
        benchmark::DoNotOptimize(list.front());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_SortedEntriesAddOneByOne)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortedEntriesAddWithReads)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortOnce)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorInsertAtSortedPlace)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
