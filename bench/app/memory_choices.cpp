// SPDX-License-Identifier: GPL-3.0-or-later
// The ways of getting memory for decoded pictures, each timed on the
// sequence a user makes: a 4000 x 3000 picture (48 MB), a 10000 x 10000 one
// (400 MB), a 6000 x 4000 photograph decoded by Qt on its own heap (96 MB, the
// same for every way), then a 4000 x 3000 picture again, with a pause before
// each (a user looking at the picture before clicking the next). Each
// picture's memory is written whole, front to back in rows, as a decoder
// does, and kept until the next one is written, as the program keeps the
// picture shown while the next one loads. On a virtual machine that gives
// memory freed a while ago back to its host (bench/app/fresh_memory), what
// memory costs depends on what the ways before did with theirs.
//
//   huge        a fresh mapping in 2 MB pages (MADV_HUGEPAGE), unmapped after
//   huge-kept   the same, the last mapping up to 64 MB kept with its pages
//               given up (MADV_FREE) for the next picture within 1.5 x its
//               size
//   small       a fresh mapping in 4 KB pages, unmapped after
//   populate    the same, made with MAP_POPULATE (faulted in by mmap)
//   ahead       4 KB pages faulted in 256 KB at a time just ahead of the
//               rows written (MADV_POPULATE_WRITE), as the program does
//   both        the same, and a second thread faulting in 256 KB at a time
//               from the other end until the two meet (the program does
//               this too when it has a processor to spare)
//   pool        4 KB pages; the mapping of the last picture let go kept,
//               whatever its size, its pages given up with MADV_FREE, and
//               used for the next picture it holds (what that one does not
//               need of it unmapped)
//
// Usage: memory_choices [rounds] [pause seconds] [ways...]

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kHugePage = 2 * kMiB;
constexpr std::size_t kPage = 4096;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Mapping {
    void* address = nullptr;
    std::size_t length = 0;
};

void* mapOrDie(std::size_t length, int flags) {
    void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | flags, -1, 0);
    if (p == MAP_FAILED) {
        std::perror("mmap");
        std::exit(1);
    }
    return p;
}

// Writes the picture's rows front to back, as a decoder does (16 KB rows).
void writeRows(void* address, std::size_t length) {
    auto* bytes = static_cast<unsigned char*>(address);
    constexpr std::size_t kRow = 16000;
    for (std::size_t at = 0; at < length; at += kRow)
        std::memset(bytes + at, static_cast<int>(at / kRow), std::min(kRow, length - at));
}

class Way {
public:
    virtual ~Way() = default;
    virtual Mapping take(std::size_t length) = 0;  // memory for a picture, written by the caller
    virtual void give(Mapping mapping) { ::munmap(mapping.address, mapping.length); }
    virtual void write(Mapping mapping, std::size_t length) { writeRows(mapping.address, length); }
};

class Huge : public Way {
public:
    Mapping take(std::size_t length) override {
        length = (length + kHugePage - 1) / kHugePage * kHugePage;
        void* p = mapOrDie(length, 0);
        ::madvise(p, length, MADV_HUGEPAGE);
        return {p, length};
    }
};

class HugeKept : public Huge {
public:
    Mapping take(std::size_t length) override {
        const std::size_t rounded = (length + kHugePage - 1) / kHugePage * kHugePage;
        if (kept_ && kept_->length >= rounded && kept_->length <= rounded + rounded / 2) {
            const Mapping m = *kept_;
            kept_.reset();
            return m;
        }
        if (kept_) ::munmap(kept_->address, kept_->length);
        kept_.reset();
        return Huge::take(length);
    }
    void give(Mapping mapping) override {
        if (mapping.length > 64 * kMiB) {
            ::munmap(mapping.address, mapping.length);
            return;
        }
        ::madvise(mapping.address, mapping.length, MADV_FREE);
        if (kept_) ::munmap(kept_->address, kept_->length);
        kept_ = mapping;
    }

private:
    std::optional<Mapping> kept_;
};

class Small : public Way {
public:
    Mapping take(std::size_t length) override {
        void* p = mapOrDie(length, 0);
        ::madvise(p, length, MADV_NOHUGEPAGE);
        return {p, length};
    }
};

class Populate : public Way {
public:
    Mapping take(std::size_t length) override { return {mapOrDie(length, MAP_POPULATE), length}; }
};

// Rows written front to back, each step of memory faulted in just before
// the rows reach it: by the writer alone, or with a second thread taking
// steps from the other end. Each step is taken by one of the two.
class Ahead : public Small {
public:
    explicit Ahead(bool both) : both_(both) {}
    void write(Mapping mapping, std::size_t length) override {
        auto* bytes = static_cast<unsigned char*>(mapping.address);
        constexpr std::size_t kStep = 256 * 1024;
        const std::size_t steps = (length + kStep - 1) / kStep;
        std::atomic<std::size_t> fromStart{0}, fromEnd{0};  // steps taken from each end
        const auto take = [&](std::atomic<std::size_t>& mine, const std::atomic<std::size_t>& other) {
            const std::size_t n = mine.fetch_add(1);
            if (n + other.load() >= steps) return std::size_t(-1);
            return n;
        };
        std::thread other;
        if (both_) {
            other = std::thread([&] {
                for (std::size_t n; (n = take(fromEnd, fromStart)) != std::size_t(-1);) {
                    const std::size_t at = (steps - 1 - n) * kStep;
                    ::madvise(bytes + at, std::min(kStep, length - at), MADV_POPULATE_WRITE);
                }
            });
        }
        constexpr std::size_t kRow = 16000;
        std::size_t ready = 0;
        bool mine = true;
        for (std::size_t at = 0; at < length; at += kRow) {
            const std::size_t end = std::min(length, at + kRow);
            while (mine && ready < end) {
                const std::size_t n = take(fromStart, fromEnd);
                if (n == std::size_t(-1)) {
                    mine = false;
                    break;
                }
                ::madvise(bytes + n * kStep, std::min(kStep, length - n * kStep), MADV_POPULATE_WRITE);
                ready = std::min(length, (n + 1) * kStep);
            }
            std::memset(bytes + at, static_cast<int>(at / kRow), end - at);
        }
        if (other.joinable()) other.join();
    }

private:
    bool both_;
};

class Pool : public Way {
public:
    Mapping take(std::size_t length) override {
        length = (length + kPage - 1) / kPage * kPage;
        if (kept_ && kept_->length >= length) {
            Mapping m = *kept_;
            kept_.reset();
            if (m.length > length) ::munmap(static_cast<char*>(m.address) + length, m.length - length);
            return {m.address, length};
        }
        if (kept_) ::munmap(kept_->address, kept_->length);
        kept_.reset();
        return {mapOrDie(length, 0), length};
    }
    void give(Mapping mapping) override {
        ::madvise(mapping.address, mapping.length, MADV_FREE);
        if (kept_) ::munmap(kept_->address, kept_->length);
        kept_ = mapping;
    }

private:
    std::optional<Mapping> kept_;
};

std::unique_ptr<Way> makeWay(const std::string& name) {
    if (name == "huge") return std::make_unique<Huge>();
    if (name == "huge-kept") return std::make_unique<HugeKept>();
    if (name == "small") return std::make_unique<Small>();
    if (name == "populate") return std::make_unique<Populate>();
    if (name == "ahead") return std::make_unique<Ahead>(false);
    if (name == "both") return std::make_unique<Ahead>(true);
    if (name == "pool") return std::make_unique<Pool>();
    return nullptr;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const unsigned pause = argc > 2 ? static_cast<unsigned>(std::max(0, std::atoi(argv[2]))) : 3;
    std::vector<std::string> names;
    for (int i = 3; i < argc; ++i) names.emplace_back(argv[i]);
    if (names.empty()) names = {"huge", "huge-kept", "small", "populate", "ahead", "both", "pool"};
    std::map<std::string, std::unique_ptr<Way>> ways;
    for (const std::string& name : names) {
        ways[name] = makeWay(name);
        if (!ways[name]) {
            std::fprintf(stderr, "memory_choices: no way called %s\n", name.c_str());
            return 2;
        }
    }
    struct Step {
        const char* name;
        std::size_t bytes;
        bool qt;
    };
    const Step steps[] = {{"4000x3000", std::size_t{4000} * 3000 * 4, false},
                          {"10000x10000", std::size_t{10000} * 10000 * 4, false},
                          {"photo (Qt heap)", std::size_t{6000} * 4000 * 4, true},
                          {"4000x3000 again", std::size_t{4000} * 3000 * 4, false}};
    // times[way][step]
    std::map<std::string, std::vector<std::vector<double>>> times;
    for (int round = 0; round < rounds; ++round) {
        // The ways take turns, each through the whole sequence.
        for (const std::string& name : names) {
            Way& way = *ways[name];
            auto& row = times[name];
            row.resize(std::size(steps));
            std::optional<Mapping> shown;
            void* shownQt = nullptr;
            for (std::size_t s = 0; s < std::size(steps); ++s) {
                ::sleep(pause);
                const Step& step = steps[s];
                const Clock::time_point start = Clock::now();
                if (step.qt) {
                    void* p = std::malloc(step.bytes);
                    writeRows(p, step.bytes);
                    row[s].push_back(millisecondsSince(start));
                    if (shown) way.give(*shown);
                    shown.reset();
                    std::free(shownQt);
                    shownQt = p;
                } else {
                    const Mapping m = way.take(step.bytes);
                    way.write(m, step.bytes);
                    row[s].push_back(millisecondsSince(start));
                    if (shown) way.give(*shown);
                    std::free(shownQt);
                    shownQt = nullptr;
                    shown = m;
                }
            }
            if (shown) way.give(*shown);
            std::free(shownQt);
        }
    }
    std::printf("%-10s", "way");
    for (const Step& step : steps) std::printf(" %18s", step.name);
    std::printf("   (medians of %d rounds, ms, %u s pause before each)\n", rounds, pause);
    for (const std::string& name : names) {
        std::printf("%-10s", name.c_str());
        for (const auto& cell : times[name]) {
            const auto [lo, hi] = std::minmax_element(cell.begin(), cell.end());
            char text[64];
            std::snprintf(text, sizeof text, "%.1f (%.0f-%.0f)", median(cell), *lo, *hi);
            std::printf(" %18s", text);
        }
        std::printf("\n");
    }
    return 0;
}
