/*
 * Checks that NewGuid makes distinct version 4 IDs in lower case which follow from the seed of the
 * Random it draws on, and that IsGuidText accepts the dashed form in either case. Without an
 * argument, NewGuid draws on the engine's generator.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/Guid.h"
#include "engine/scene/Engine.h"

using namespace engine;

TEST(Guid, StandardFormVersionFourAndRepeatableFromTheSeed) {
    // a and b advance in step, one ID per round, which keeps them comparable; c stays unused until
    // after the loop.
    Random a(42), b(42), c(43);
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string guid = NewGuid(a);
        ASSERT_TRUE(IsGuidText(guid)) << guid;
        // Index 14 opens the third group: 8 + 1 + 4 + 1.
        EXPECT_EQ(guid[14], '4') << "version 4: " << guid;
        EXPECT_NE(std::string("89ab").find(guid[19]), std::string::npos) << "variant 1: " << guid;
        for (char ch : guid) EXPECT_TRUE(ch == '-' || std::isdigit(ch) || (ch >= 'a' && ch <= 'f')) << guid;
        EXPECT_EQ(guid, NewGuid(b)) << "the same seed makes the same IDs";
        seen.insert(guid);
    }
    EXPECT_EQ(seen.size(), 200u);
    // A fresh generator, as a and b are 200 IDs along.
    Random again(42);
    EXPECT_NE(NewGuid(c), NewGuid(again)) << "another seed, other IDs";

    EngineSettings settings;
    settings.seed = 7;
    Engine engine(settings);
    Random expected(7);
    EXPECT_EQ(NewGuid(), NewGuid(expected)) << "from the engine's generator";
}

TEST(Guid, TextForm) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"3f2b9c1e-7a4d-4e2f-9b1c-0d5e6f7a8b9c", true},
        {"3F2B9C1E-7A4D-4E2F-9B1C-0D5E6F7A8B9C", true},
        {"3f2b9c1e7a4d4e2f9b1c0d5e6f7a8b9c", false},
        {"3f2b9c1e-7a4d-4e2f-9b1c-0d5e6f7a8b9", false},
        {"3f2b9c1e-7a4d-4e2f-9b1c_0d5e6f7a8b9c", false},
        {"3f2b9c1g-7a4d-4e2f-9b1c-0d5e6f7a8b9c", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsGuidText(c.text), c.valid) << c.text;
}
