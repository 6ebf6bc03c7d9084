// SPDX-License-Identifier: GPL-3.0-or-later
// What memory for a large picture costs before a byte of it is decoded: a
// mapping of 4000 x 3000 x 4 bytes in 2 MB pages, as the picture engine makes
// for a large picture, written once a page, then unmapped. Taken right after
// the same amount was freed, and again after a pause (a few seconds by
// default): on a virtual machine whose free memory goes back to its host
// (free page reporting, a balloon), memory freed a while ago is the host's
// again and comes back at the host's pace, which a decode timed in a warm
// process, reusing what it has just freed, never meets.
//
// Usage: fresh_memory [rounds] [pause seconds]

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::size_t kBytes = std::size_t{4000} * 3000 * 4;

double touchFresh() {
    const auto start = std::chrono::steady_clock::now();
    void* mapping = ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        std::perror("mmap");
        std::exit(1);
    }
    ::madvise(mapping, kBytes, MADV_HUGEPAGE);
    auto* bytes = static_cast<volatile unsigned char*>(mapping);
    for (std::size_t at = 0; at < kBytes; at += 4096) bytes[at] = 1;
    const auto end = std::chrono::steady_clock::now();
    ::munmap(mapping, kBytes);
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const unsigned pause = argc > 2 ? static_cast<unsigned>(std::max(0, std::atoi(argv[2]))) : 3;
    std::vector<double> justFreed, freedBefore;
    touchFresh();
    for (int round = 0; round < rounds; ++round) {
        justFreed.push_back(touchFresh());
        ::sleep(pause);
        freedBefore.push_back(touchFresh());
    }
    std::printf("45.8 MiB in 2 MB pages, written once a page: right after the same was freed %.1f ms "
                "(median of %d, %.1f-%.1f); %u s after %.1f ms (%.1f-%.1f)\n",
                median(justFreed), rounds, *std::min_element(justFreed.begin(), justFreed.end()),
                *std::max_element(justFreed.begin(), justFreed.end()), pause, median(freedBefore),
                *std::min_element(freedBefore.begin(), freedBefore.end()),
                *std::max_element(freedBefore.begin(), freedBefore.end()));
    return 0;
}
