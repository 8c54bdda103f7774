// Read, write and list throughput over every NIF and KF file of the folder
// named by VORNIK_BENCH_DIR, beside the cost of merely loading the bytes:
// the "x_load" column is each pass's time over the time of loading every
// file from the page cache (the median of several loads).
#include "core/NifFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace Vornik;
namespace fs = std::filesystem;

namespace {

// Scans the folder once and keeps the files that parse, with files[i] holding the bytes of
// paths[i]. Without the environment variable both lists stay empty and the benchmarks loop over
// nothing.
struct Corpus {
    std::vector<std::string> files; // bytes of every file that reads
    std::vector<fs::path> paths;
    size_t bytes = 0;
    Corpus() {
        const char* dir = std::getenv("VORNIK_BENCH_DIR");
        if (!dir) return;
        std::error_code ec;
        std::streambuf* saved = std::cout.rdbuf();
        std::ostringstream sink;
        // Whatever the reader prints during the scan goes into a local buffer, so it does not mix
        // with the benchmark table.
        std::cout.rdbuf(sink.rdbuf());
        for (const auto& e : fs::recursive_directory_iterator(dir, ec)) {
            if (!e.is_regular_file()) continue;
            const std::string ext = e.path().extension().string();
            if (ext != ".nif" && ext != ".NIF" && ext != ".kf" && ext != ".KF") continue;
            std::ifstream f(e.path(), std::ios::binary);
            std::ostringstream ss;
            ss << f.rdbuf();
            std::string data = ss.str();
            // The parse is only a filter and its blocks are dropped at once. A file that throws is
            // skipped before its size, bytes or path is recorded, which keeps the lists and the
            // total in step.
            try {
                InStream in(data);
                ReadBlocksFromStream(in);
            } catch (const std::exception&) {
                continue;
            }
            // The size is added before the move below, which leaves data without its contents.
            bytes += data.size();
            files.push_back(std::move(data));
            paths.push_back(e.path());
        }
        // The old buffer goes back before sink is destroyed, or std::cout would point at a dead
        // buffer.
        std::cout.rdbuf(saved);
    }
};

// The scan runs on the first call and its result is shared by every later one.
const Corpus& TheCorpus() {
    static Corpus c;
    return c;
}

using Clock = std::chrono::steady_clock;

void LoadAll() {
    for (const auto& p : TheCorpus().paths) {
        InStream in = InStream::FromFile(p.string());
        benchmark::DoNotOptimize(in.Size());
    }
}

// Seconds to load every file once.
double LoadSeconds() {
    // Measured once per process. The first, untimed LoadAll also triggers the corpus scan and
    // warms the page cache, so neither falls into the nine timed loads.
    static const double seconds = [] {
        std::vector<double> times;
        LoadAll();
        for (int i = 0; i < 9; ++i) {
            const Clock::time_point start = Clock::now();
            LoadAll();
            times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        }
        std::sort(times.begin(), times.end());
        // Index 9 / 2 = 4 picks the fifth of the nine sorted times, so a single slow load does not
        // shift the result.
        return times[times.size() / 2];
    }();
    return seconds;
}

// Times the passes of a benchmark for its ratio to loading the bytes.
class Passes {
public:
    // The clock starts at construction, so a benchmark creates this after its setup and right
    // before its loop.
    Passes() : start_(Clock::now()) {}
    void Done(benchmark::State& state) const {
        // The elapsed time is taken first, so the bookkeeping below does not count.
        const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                                static_cast<int64_t>(TheCorpus().bytes));
        state.counters["files"] = static_cast<double>(TheCorpus().files.size());
        const double load = LoadSeconds();
        // Guards both divisions. For example, 2 s over 10 iterations is 0.2 s a pass, and with a
        // load time of 0.05 s x_load is 4.
        if (state.iterations() > 0 && load > 0)
            state.counters["x_load"] = seconds / static_cast<double>(state.iterations()) / load;
    }

private:
    Clock::time_point start_;
};

void BM_LoadBytes(benchmark::State& state) {
    // The result is unused here: the call gets the scan and the baseline loads done before the
    // clock starts.
    LoadSeconds();
    const Passes passes;
    for (auto _ : state)
        for (const auto& f : TheCorpus().files) {
            InStream in(f);
            benchmark::DoNotOptimize(in.Size());
        }
    passes.Done(state);
}

// Loading the files from disk (the page cache, after the first pass).
void BM_LoadFiles(benchmark::State& state) {
    LoadSeconds();
    const Passes passes;
    // This repeats the baseline's own work, so its x_load should come out near 1.
    for (auto _ : state) LoadAll();
    passes.Done(state);
}

// Loads and parses each file; set against BM_Read, it shows what fetching the bytes adds.
// Releasing the blocks falls inside the timed pass.
void BM_ReadFiles(benchmark::State& state) {
    LoadSeconds();
    const Passes passes;
    for (auto _ : state)
        for (const auto& p : TheCorpus().paths) {
            InStream in = InStream::FromFile(p.string());
            ObjectList blocks = ReadBlocksFromStream(in);
            benchmark::DoNotOptimize(blocks.data());
        }
    passes.Done(state);
}

void BM_Read(benchmark::State& state) {
    LoadSeconds();
    const Passes passes;
    for (auto _ : state)
        for (const auto& f : TheCorpus().files) {
            InStream in(f);
            ObjectList blocks = ReadBlocksFromStream(in);
            benchmark::DoNotOptimize(blocks.data());
        }
    passes.Done(state);
}

void BM_Write(benchmark::State& state) {
    // Each file keeps its own header and root indices beside its blocks, so the timed loop writes
    // without reading. The library may call this function several times while settling the
    // iteration count, and the parse then repeats outside the timing.
    std::vector<std::pair<FileHeader, std::pair<ObjectList, std::vector<uint32_t>>>> read;
    for (const auto& f : TheCorpus().files) {
        InStream in(f);
        FileHeader h;
        FileFooter ft;
        ObjectList blocks = ReadBlocksFromStream(in, &h, &ft);
        read.push_back({h, {std::move(blocks), ft.rootIndices}});
    }
    LoadSeconds();
    const Passes passes;
    for (auto _ : state)
        for (auto& [h, rest] : read) {
            // A new stream for each file keeps output from piling up across files and passes.
            OutStream out;
            WriteBlocksToStream(out, h, rest.first, rest.second);
            benchmark::DoNotOptimize(out.str().data());
        }
    passes.Done(state);
}

// Times turning every block into text; headers and footers are left out, and parsing happens
// before the clock starts.
void BM_List(benchmark::State& state) {
    std::vector<ObjectList> read;
    for (const auto& f : TheCorpus().files) {
        InStream in(f);
        read.push_back(ReadBlocksFromStream(in));
    }
    LoadSeconds();
    const Passes passes;
    for (auto _ : state)
        for (auto& blocks : read)
            for (auto& b : blocks) benchmark::DoNotOptimize(b->AsText(false).size());
    passes.Done(state);
}

BENCHMARK(BM_LoadBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_List)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
