// SPDX-License-Identifier: GPL-3.0-or-later
// What reading a large picture file's bytes costs in memory, a few seconds
// after the last one (as a user clicks the next picture): on a virtual
// machine that gives memory freed a while ago back to its host
// (bench/app/fresh_memory), the memory the bytes are read into can cost more
// than decoding them. Three ways of reading the same file from the page
// cache, each timed from the first read to the last byte in, after a pause:
//
//   whole     into one fresh mapping in 2 MB pages, as the file used to be
//             read before it was decoded;
//   refault   2 MB at a time into such a mapping, the pages two steps behind
//             given back (MADV_DONTNEED) for the next reads to fault in
//             again;
//   handed on FileBytes, asked for its bytes and handing them back 2 MB at a
//             time as the bitmap decoder does (its pages move on to the next
//             bytes, and a few are kept for the next file).
//
// Usage: file_memory [rounds] [pause seconds] [megabytes]

#include "platform/picture/file_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kStep = std::size_t{2} << 20;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A fresh mapping in 2 MB pages of at least `length` bytes, starting on a
// 2 MB boundary.
struct HugeMapping {
    explicit HugeMapping(std::size_t length) : mapped(length + kStep) {
        raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) {
            std::perror("mmap");
            std::exit(1);
        }
        bytes = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(raw) + kStep - 1) / kStep * kStep);
        ::madvise(bytes, length, MADV_HUGEPAGE);
    }
    HugeMapping(const HugeMapping&) = delete;
    HugeMapping& operator=(const HugeMapping&) = delete;
    ~HugeMapping() { ::munmap(raw, mapped); }
    std::size_t mapped;
    void* raw;
    std::uint8_t* bytes;
};

// Reads the file into fresh 2 MB pages; with `window`, the pages two steps
// behind each read are given back.
double readFresh(const std::filesystem::path& file, std::size_t size, bool window) {
    const Clock::time_point start = Clock::now();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::exit(1);
    const HugeMapping memory((size + kStep - 1) / kStep * kStep);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, memory.bytes + done, std::min(kStep, size - done));
        if (n <= 0) std::exit(1);
        done += static_cast<std::size_t>(n);
        if (window && done >= 3 * kStep && done % kStep == 0) ::madvise(memory.bytes + done - 3 * kStep, kStep, MADV_DONTNEED);
    }
    const double elapsed = millisecondsSince(start);
    ::close(fd);
    return elapsed;
}

double readHandedOn(const std::filesystem::path& file, std::size_t size) {
    const Clock::time_point start = Clock::now();
    auto opened = kestrelle::picture::FileBytes::open(file, size);
    if (!opened) std::exit(1);
    std::size_t released = 0;
    for (std::size_t end = kStep; released < size; end += kStep) {
        if (opened->need(end) < std::min(end, size)) std::exit(1);
        if (end >= 2 * kStep) {
            opened->release(released, end - kStep - released);
            released = end - kStep;
        }
        if (end >= size) break;
    }
    const double elapsed = millisecondsSince(start);
    return elapsed;
}

struct Figures {
    std::vector<double> ms;
    void print(const char* name, unsigned pause) const {
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        std::printf("%-10s %u s after the last: %.1f ms (median of %zu, %.1f-%.1f)\n", name, pause, v[v.size() / 2],
                    v.size(), v.front(), v.back());
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const unsigned pause = argc > 2 ? static_cast<unsigned>(std::max(0, std::atoi(argv[2]))) : 3;
    const std::size_t size = (argc > 3 ? static_cast<std::size_t>(std::max(1, std::atoi(argv[3]))) : 36) << 20;

    char folder[] = "/tmp/kestrelle-file-memory-XXXXXX";
    if (!::mkdtemp(folder)) return 1;
    const std::filesystem::path file = std::filesystem::path(folder) / "picture.bin";
    {
        std::vector<char> bytes(size);
        std::mt19937_64 random(20270101);
        for (char& b : bytes) b = static_cast<char>(random());
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    Figures whole, refault, handedOn;
    readHandedOn(file, size);  // the file in the page cache, and the kept pages made
    for (int round = 0; round < rounds; ++round) {
        ::sleep(pause);
        whole.ms.push_back(readFresh(file, size, false));
        ::sleep(pause);
        refault.ms.push_back(readFresh(file, size, true));
        ::sleep(pause);
        handedOn.ms.push_back(readHandedOn(file, size));
    }
    std::printf("reading a %zu MiB file from the page cache:\n", size >> 20);
    whole.print("whole", pause);
    refault.print("refault", pause);
    handedOn.print("handed on", pause);
    std::filesystem::remove_all(folder);
    return 0;
}
