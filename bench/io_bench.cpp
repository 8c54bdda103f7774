// Read, write and list throughput over every NIF and KF file of the folder
// named by VORNIK_BENCH_DIR, beside the cost of merely loading the bytes.
#include "core/NifFile.h"

#include <benchmark/benchmark.h>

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
        std::cout.rdbuf(sink.rdbuf());
        for (const auto& e : fs::recursive_directory_iterator(dir, ec)) {
            if (!e.is_regular_file()) continue;
            const std::string ext = e.path().extension().string();
            if (ext != ".nif" && ext != ".NIF" && ext != ".kf" && ext != ".KF") continue;
            std::ifstream f(e.path(), std::ios::binary);
            std::ostringstream ss;
            ss << f.rdbuf();
            std::string data = ss.str();
            try {
                InStream in(data);
                ReadBlocksFromStream(in);
            } catch (const std::exception&) {
                continue;
            }
            bytes += data.size();
            files.push_back(std::move(data));
            paths.push_back(e.path());
        }
        std::cout.rdbuf(saved);
    }
};

const Corpus& TheCorpus() {
    static Corpus c;
    return c;
}

void Done(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(TheCorpus().bytes));
    state.counters["files"] = static_cast<double>(TheCorpus().files.size());
}

void BM_LoadBytes(benchmark::State& state) {
    for (auto _ : state)
        for (const auto& f : TheCorpus().files) {
            InStream in(f);
            benchmark::DoNotOptimize(in.Size());
        }
    Done(state);
}

// Loading the files from disk (the page cache, after the first pass).
void BM_LoadFiles(benchmark::State& state) {
    for (auto _ : state)
        for (const auto& p : TheCorpus().paths) {
            InStream in = InStream::FromFile(p.string());
            benchmark::DoNotOptimize(in.Size());
        }
    Done(state);
}

void BM_ReadFiles(benchmark::State& state) {
    for (auto _ : state)
        for (const auto& p : TheCorpus().paths) {
            InStream in = InStream::FromFile(p.string());
            ObjectList blocks = ReadBlocksFromStream(in);
            benchmark::DoNotOptimize(blocks.data());
        }
    Done(state);
}

void BM_Read(benchmark::State& state) {
    for (auto _ : state)
        for (const auto& f : TheCorpus().files) {
            InStream in(f);
            ObjectList blocks = ReadBlocksFromStream(in);
            benchmark::DoNotOptimize(blocks.data());
        }
    Done(state);
}

void BM_Write(benchmark::State& state) {
    std::vector<std::pair<FileHeader, std::pair<ObjectList, std::vector<uint32_t>>>> read;
    for (const auto& f : TheCorpus().files) {
        InStream in(f);
        FileHeader h;
        FileFooter ft;
        ObjectList blocks = ReadBlocksFromStream(in, &h, &ft);
        read.push_back({h, {std::move(blocks), ft.rootIndices}});
    }
    for (auto _ : state)
        for (auto& [h, rest] : read) {
            OutStream out;
            WriteBlocksToStream(out, h, rest.first, rest.second);
            benchmark::DoNotOptimize(out.str().data());
        }
    Done(state);
}

void BM_List(benchmark::State& state) {
    std::vector<ObjectList> read;
    for (const auto& f : TheCorpus().files) {
        InStream in(f);
        read.push_back(ReadBlocksFromStream(in));
    }
    for (auto _ : state)
        for (auto& blocks : read)
            for (auto& b : blocks) benchmark::DoNotOptimize(b->AsText(false).size());
    Done(state);
}

BENCHMARK(BM_LoadBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_List)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
