// The event bus as a park uses it: n components subscribe to one event, then leave by
// unsubscribing or by being destroyed without unsubscribing (the bus drops them from their
// destructor). The cost per subscriber must not grow with n: prints the per-subscriber time at
// 1,000 over that at 100 for each (goal: at most 1.5x); and one publish to 1,000 subscribers
// against calling the same handlers in a plain loop. Medians of 5 repetitions.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/scene/Component.h"
#include "foundation/EventBus.h"

namespace {

struct Arrived : game::IBusEvent {
    int value = 0;
};

// A customer subscribes with a lambda on itself. Made on its own, without an engine: its
// destructor is the one a scene runs, and the bus hears of it the same way.
struct Customer : engine::Component {
    int seen = 0;
    void Subscribe() {
        game::EventBus::Subscribe<Arrived>(this, [this](Arrived e) { seen += e.value; });
    }
};

using Crowd = std::vector<std::unique_ptr<Customer>>;

Crowd Come(int n) {
    Crowd crowd;
    crowd.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) crowd.push_back(std::make_unique<Customer>());
    return crowd;
}

void Shuffle(Crowd& crowd) {
    engine::Random random(3);
    for (size_t i = crowd.size(); i > 1; --i)
        std::swap(crowd[i - 1], crowd[static_cast<size_t>(random.Range(0, static_cast<int>(i)))]);
}

// n components subscribe (the same priority: each goes at the end of the list).
void Subscribe(benchmark::State& state, int n) {
    const Crowd crowd = Come(n);
    for (auto _ : state) {
        for (const auto& c : crowd) c->Subscribe();
        state.PauseTiming();
        game::EventBus::Dispose();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// n subscribers leave by Unsubscribe, in a shuffled order.
void Unsubscribe(benchmark::State& state, int n) {
    Crowd crowd = Come(n);
    Shuffle(crowd);
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto& c : crowd) c->Subscribe();
        state.ResumeTiming();
        for (const auto& c : crowd) game::EventBus::Unsubscribe<Arrived>(c.get());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// n subscribers are destroyed, in a shuffled order, without unsubscribing.
void Depart(benchmark::State& state, int n) {
    for (auto _ : state) {
        state.PauseTiming();
        Crowd crowd = Come(n);
        for (const auto& c : crowd) c->Subscribe();
        Shuffle(crowd);
        state.ResumeTiming();
        for (auto& c : crowd) c.reset();
    }
    if (game::EventBus::SubscriberCount<Arrived>() != 0) std::abort();
    state.SetItemsProcessed(state.iterations() * n);
}

constexpr int kListeners = 1000;

// One event published to 1,000 subscribers.
void Publish(benchmark::State& state) {
    const Crowd crowd = Come(kListeners);
    for (const auto& c : crowd) c->Subscribe();
    Arrived e;
    e.value = 1;
    for (auto _ : state) game::EventBus::Publish(e);
    game::EventBus::Dispose();
    state.SetItemsProcessed(state.iterations() * kListeners);
}

// The least a bus can do for that: the same handlers, each as a std::function, in a plain loop.
// Per handler the bus adds a removed-flag check, the exception guard and one more indirect call
// (the entry's own), so its floor is about twice this loop.
void PlainCalls(benchmark::State& state) {
    const Crowd crowd = Come(kListeners);
    std::vector<std::function<void(Arrived)>> handlers;
    for (const auto& c : crowd) handlers.emplace_back([c = c.get()](Arrived e) { c->seen += e.value; });
    Arrived e;
    e.value = 1;
    for (auto _ : state) {
        for (const auto& h : handlers) h(e);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kListeners);
}

std::string Name(const char* what, int n) {
    return fmt::format("{}/{}", what, n);
}

}  // namespace

int main(int argc, char** argv) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Warning);
    const int sizes[] = {100, 1000};
    for (int n : sizes) {
        benchmark::RegisterBenchmark(Name("Subscribe", n).c_str(),
                                     [n](benchmark::State& s) { Subscribe(s, n); });
        benchmark::RegisterBenchmark(Name("Unsubscribe", n).c_str(),
                                     [n](benchmark::State& s) { Unsubscribe(s, n); });
        benchmark::RegisterBenchmark(Name("Depart", n).c_str(), [n](benchmark::State& s) { Depart(s, n); });
    }
    benchmark::RegisterBenchmark("Publish", Publish);
    benchmark::RegisterBenchmark("PlainCalls", PlainCalls);
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5",
                aggregates = "--benchmark_report_aggregates_only=true";
    args.insert(args.begin() + 1, {repetitions.data(), aggregates.data()});  // later flags of the caller win
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto perSubscriber = [&](const char* what, int n) {
        auto it = reporter.times.find(Name(what, n));
        return it == reporter.times.end() ? 0.0 : it->second / n;
    };
    for (const auto& [label, name] :
         {std::pair{"subscribe", "Subscribe"}, std::pair{"unsubscribe", "Unsubscribe"},
          std::pair{"depart", "Depart"}}) {
        const double at100 = perSubscriber(name, 100);
        if (at100 > 0)
            std::printf("%s per subscriber 1000 / 100: %.2fx (goal <= 1.5x)\n", label,
                        perSubscriber(name, 1000) / at100);
    }
    const auto publish = reporter.times.find("Publish"), plain = reporter.times.find("PlainCalls");
    if (publish != reporter.times.end() && plain != reporter.times.end() && plain->second > 0)
        std::printf("publish to 1000 / the same handlers in a plain loop: %.2fx (goal <= 3x)\n",
                    publish->second / plain->second);
    return 0;
}
