#pragma once
// Random: the one seeded generator of a run (xoshiro256**, seeded through splitmix64), so a run
// with the same seed and frame times repeats exactly on every machine.

#include <cstdint>

namespace engine {

class Random {
public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed);
    uint64_t Next();
    // [minInclusive, maxExclusive); minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive);
    // [min, max], both ends included.
    float Range(float min, float max);
    // [0, 1].
    float Value();

    // The current engine's generator.
    static Random& Global();

private:
    uint64_t s_[4];
};

}  // namespace engine
