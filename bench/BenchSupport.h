#pragma once
// What the benchmarks share: the durable write done by hand (the baseline the save library is
// held against) and a reporter that keeps each benchmark's real time for the printed ratios.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/data/SaveFiles.h"

namespace bench {

inline void SyncDirectory(const std::filesystem::path& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) std::abort();
    ::close(fd);
}

// The durable replace done by hand: temporary file, write, fsync, rename, directory fsync.
inline void WriteByHand(const std::string& bytes, const std::filesystem::path& target) {
    std::filesystem::path temp = target;
    temp += ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) std::abort();
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) std::abort();
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) std::abort();
    if (::rename(temp.c_str(), target.c_str()) != 0) std::abort();
    SyncDirectory(target.parent_path());
}

// Console output (without colour, so that the ratio lines printed after it read alike) plus the
// real time per iteration of each benchmark, by function name and, for a run with arguments, by
// full name ("BM_X/1000"); the median when run with --benchmark_repetitions.
class TimesReporter : public benchmark::ConsoleReporter {
public:
    TimesReporter() : ConsoleReporter(OO_Tabular) {}
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median) continue;
            times[run.run_name.function_name] = run.GetAdjustedRealTime();
            if (!run.run_name.args.empty())
                times[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime();
        }
    }
};

// Runs the registered benchmarks with the save library in a fresh data directory under /tmp
// (`name` names it); the real time per iteration of each, by function name, or none when the
// directory cannot be made or the arguments are wrong.
inline std::optional<std::map<std::string, double>> RunSaveBenchmarks(int& argc, char** argv, const char* name,
                                                                      std::filesystem::path& directory) {
    std::string pattern = std::string("/tmp/park-bench-") + name + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) return std::nullopt;
    directory = pattern;
    engine::SaveFiles::SetDataDirectory(directory);
    engine::Log::SetConsoleLevel(engine::LogLevel::Warning);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return std::nullopt;
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.times;
}

// Runs the registered benchmarks with their repetitions interleaved at random, so that other
// work on the machine weighs on each benchmark alike; the real time per iteration of each (the
// median of the repetitions), by function name, or none when the arguments are wrong. The log
// shows `console` and above.
inline std::optional<std::map<std::string, double>> RunInterleaved(int argc, char** argv,
                                                                   engine::LogLevel console = engine::LogLevel::Warning) {
    engine::Log::SetConsoleLevel(console);
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return std::nullopt;
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.times;
}

}  // namespace bench
