// Saving a ~100 KB record through SaveFiles against writing the same bytes by hand with the same
// durability (write, fsync, rename, directory fsync). Prints the ratio; the goal is at most 2x.
// A second baseline serialises the record by hand through nlohmann's DOM (build, dump) as the
// library did before it wrote records directly; below 1x means the library now beats that.
// SaveRecordThroughJson times the library's DOM path (SaveJson) for comparison. The record is
// described once with Describe, as the game's records are.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "engine/core/Log.h"
#include "engine/data/SaveFiles.h"

namespace {

namespace fs = std::filesystem;
using engine::SaveFiles;

struct Producer {
    std::string id;
    int level = 0;
    double income = 0;
    bool unlocked = false;
    std::vector<int> upgrades;
    static void Describe(auto& f) {
        f("id", &Producer::id)("level", &Producer::level)("income", &Producer::income)(
            "unlocked", &Producer::unlocked)("upgrades", &Producer::upgrades);
    }
};

struct ParkRecord {
    int version = 0;
    std::vector<Producer> producers;
    static void Describe(auto& f) { f("version", &ParkRecord::version)("producers", &ParkRecord::producers); }
};

// The record as nlohmann's DOM, built by hand (not a to_json: that would take the record off
// the direct writer).
nlohmann::json ToDom(const ParkRecord& record) {
    nlohmann::json producers = nlohmann::json::array();
    for (const Producer& p : record.producers)
        producers.push_back({{"id", p.id}, {"level", p.level}, {"income", p.income}, {"unlocked", p.unlocked},
                             {"upgrades", p.upgrades}});
    return {{"version", record.version}, {"producers", std::move(producers)}};
}

ParkRecord MakeRecord() {
    ParkRecord record;
    for (int i = 0; record.producers.size() < 1120; ++i)
        record.producers.push_back({"Producer_" + std::to_string(i), i % 17, 12.5 * i, i % 3 == 0, {i, i + 1, i + 2}});
    return record;
}

const ParkRecord& Record() {
    static const ParkRecord record = MakeRecord();
    return record;
}

fs::path& BenchDirectory() {
    static fs::path directory;
    return directory;
}

// The bytes SaveFiles writes for the record (read back from a file it saved), so the
// hand-written path writes exactly the same.
const std::string& FileBytes() {
    static const std::string bytes = [] {
        if (!SaveFiles::Save("record", Record(), "SaveFile_Bytes.es3") || !SaveFiles::Flush()) std::abort();
        std::ifstream in(SaveFiles::FilePath("SaveFile_Bytes.es3"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    return bytes;
}

// The file as nlohmann's DOM gives it: the same object, other spelling and member order.
std::string JsonBytes() {
    std::string bytes = nlohmann::json{{"record", ToDom(Record())}}.dump();
    bytes += '\n';
    return bytes;
}

using bench::WriteByHand;

// The baseline: the bytes are ready, only the I/O is timed.
void HandWritten(benchmark::State& state) {
    const std::string bytes = FileBytes();
    for (auto _ : state) WriteByHand(bytes, BenchDirectory() / "HandWritten.es3");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// By hand, but serialising the record each time through nlohmann (build, dump).
void HandWrittenWithJson(benchmark::State& state) {
    for (auto _ : state) WriteByHand(JsonBytes(), BenchDirectory() / "HandJson.es3");
}

// The whole call a game makes: record to JSON, into the cached file, out to disk (the
// background writer's durable write, waited for).
void SaveRecord(benchmark::State& state) {
    const size_t size = FileBytes().size();
    for (auto _ : state)
        if (!SaveFiles::Save("record", Record(), "SaveFile_Park.es3") || !SaveFiles::Flush()) std::abort();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// The library's DOM path with the same record: the DOM, then SaveJson.
void SaveRecordThroughJson(benchmark::State& state) {
    for (auto _ : state)
        if (!SaveFiles::SaveJson("record", ToDom(Record()), "SaveFile_ParkJson.es3") || !SaveFiles::Flush())
            std::abort();
}

// Only the direct writer: the record's JSON text, no file, into a string reserved as SaveFiles
// reserves it (the previous text's size).
void WriteRecordText(benchmark::State& state) {
    const size_t size = engine::JsonWriter::ToText(Record()).size();
    for (auto _ : state) {
        std::string text;
        text.reserve(size + size / 8 + 64);
        engine::JsonWriter(text).Write(Record());
        benchmark::DoNotOptimize(text);
    }
}

BENCHMARK(HandWritten)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(HandWrittenWithJson)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(SaveRecord)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(SaveRecordThroughJson)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(WriteRecordText)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    const auto times = bench::RunSaveBenchmarks(argc, argv, "savefiles", BenchDirectory());
    if (!times) return 1;
    const auto& us = *times;
    std::printf("\nrecord file: %zu bytes (%zu through nlohmann's DOM)\n", FileBytes().size(), JsonBytes().size());
    if (us.count("HandWritten") && us.count("HandWrittenWithJson") && us.count("SaveRecord")) {
        const double save = us.at("SaveRecord");
        std::printf("SaveFiles::Save / hand-written write+fsync+rename of ready bytes: %.2fx (goal <= 2x)\n",
                    save / us.at("HandWritten"));
        std::printf("SaveFiles::Save / hand-written DOM+dump+write+fsync+rename:       %.2fx (against the DOM route)\n",
                    save / us.at("HandWrittenWithJson"));
    }
    std::error_code ec;
    fs::remove_all(BenchDirectory(), ec);
    return 0;
}
