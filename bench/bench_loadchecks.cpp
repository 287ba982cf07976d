// What the read side's checks cost. A file of ~80 KB of numbers (a map of lists of integers and
// a list of floats) is read by SaveFiles from disk - parsed with the nesting cap, split into keys,
// every number checked against its C++ type, converted - against the same bytes read from disk,
// parsed by nlohmann and converted without a check. Prints the ratio; the goal is at most 1.25x.
// A second pair holds a cached value's checked conversion against nlohmann's alone. Medians of
// 9 interleaved repetitions.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "engine/data/SaveFiles.h"

namespace {

namespace fs = std::filesystem;
using engine::SaveFiles;
using nlohmann::json;

using Lists = std::map<std::string, std::vector<int>>;

fs::path& BenchDirectory() {
    static fs::path directory;
    return directory;
}

// 200 lists of 50 integers and 2,000 floats: numbers are what the checks look at.
const json& Value() {
    static const json value = [] {
        json lists = json::object();
        for (int i = 0; i < 200; ++i) {
            json list = json::array();
            for (int k = 0; k < 50; ++k) list.push_back(i * 1000 + k * 37 - 5000);
            lists[fmt::format("list {:03d}", i)] = std::move(list);
        }
        json floats = json::array();
        for (int i = 0; i < 2000; ++i) floats.push_back(0.125 * i - 17.5);
        return json{{"lists", std::move(lists)}, {"floats", std::move(floats)}};
    }();
    return value;
}

fs::path FileOf() {
    return SaveFiles::FilePath();
}

void WriteFileOnce() {
    static bool written = false;
    if (written) return;
    if (!SaveFiles::SaveJson("lists", Value()["lists"]) || !SaveFiles::SaveJson("floats", Value()["floats"]))
        std::abort();
    written = true;
}

std::string ReadBytes() {
    std::ifstream in(FileOf(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The library: a fresh read of the file each time, then both keys loaded.
void LoadChecked(benchmark::State& state) {
    WriteFileOnce();
    for (auto _ : state) {
        SaveFiles::ClearCache();
        Lists lists = SaveFiles::Load<Lists>("lists", {});
        std::vector<float> floats = SaveFiles::Load<std::vector<float>>("floats", {});
        if (lists.size() != 200 || floats.size() != 2000) std::abort();
        benchmark::DoNotOptimize(lists);
        benchmark::DoNotOptimize(floats);
    }
}

// By hand: read the bytes, parse them, convert both keys with nlohmann's unchecked casts.
void LoadByHand(benchmark::State& state) {
    WriteFileOnce();
    for (auto _ : state) {
        const json file = json::parse(ReadBytes());
        Lists lists;
        file.at("lists").get_to(lists);
        std::vector<float> floats;
        file.at("floats").get_to(floats);
        if (lists.size() != 200 || floats.size() != 2000) std::abort();
        benchmark::DoNotOptimize(lists);
        benchmark::DoNotOptimize(floats);
    }
}

// A cached value: the number check and the conversion, against the conversion alone.
void ConvertChecked(benchmark::State& state) {
    const json& lists = Value()["lists"];
    for (auto _ : state) {
        if (engine::FindBadNumber<Lists>(lists)) std::abort();
        Lists out;
        lists.get_to(out);
        benchmark::DoNotOptimize(out);
    }
}

void ConvertUnchecked(benchmark::State& state) {
    const json& lists = Value()["lists"];
    for (auto _ : state) {
        Lists out;
        lists.get_to(out);
        benchmark::DoNotOptimize(out);
    }
}

// Medians of 9 repetitions, interleaved, so that other work on the machine weighs on each alike.
BENCHMARK(LoadChecked)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(LoadByHand)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(ConvertChecked)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(ConvertUnchecked)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    std::string pattern = "/tmp/park-bench-loadchecks-XXXXXX";
    if (!::mkdtemp(pattern.data())) return 1;
    BenchDirectory() = pattern;
    SaveFiles::SetDataDirectory(BenchDirectory());
    const auto times = bench::RunInterleaved(argc, argv);
    if (!times) return 1;
    const auto& us = *times;
    std::printf("\nfile: %zu bytes\n", static_cast<size_t>(fs::file_size(FileOf())));
    if (us.count("LoadChecked") && us.count("LoadByHand"))
        std::printf("SaveFiles::Load from disk, checked / read+parse+get_to by hand: %.2fx (goal <= 1.25x)\n",
                    us.at("LoadChecked") / us.at("LoadByHand"));
    if (us.count("ConvertChecked") && us.count("ConvertUnchecked"))
        std::printf("checked conversion / nlohmann's get_to alone: %.2fx (the number check's share)\n",
                    us.at("ConvertChecked") / us.at("ConvertUnchecked"));
    std::error_code ec;
    fs::remove_all(BenchDirectory(), ec);
    return 0;
}
