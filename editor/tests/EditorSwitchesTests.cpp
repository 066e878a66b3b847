// The editor's debug switches: how each environment value reads, which
// readings are kept for the process and which follow the environment.
#include "editor/EditorSwitches.h"
#include "tests/support/ScopedEnvironmentVariable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

using Lanternmoth::EditorSwitches;
using Lanternmoth::Testing::ScopedEnvironmentVariable;

namespace
{
// One environment value, where nullopt means unset, and the number a switch is expected to read
// from it.
struct Reading
{
    std::optional<std::string> value;
    juce::int64 expected;
};

// The bounds of int are widened to int64, so a single Reading type serves both the int switches
// and the 64-bit cache budget.
constexpr auto intMax = (juce::int64) std::numeric_limits<int>::max();
constexpr auto intMin = (juce::int64) std::numeric_limits<int>::min();

// Rereading before and after each test stops a process-wide reading kept by one test from showing
// up in the next.
struct RereadFixture : ::testing::Test
{
    void SetUp() override { EditorSwitches::reread(); }
    void TearDown() override { EditorSwitches::reread(); }
};
} // namespace

using EditorSwitchesReading = RereadFixture;

// Every integer switch: trimmed, leading digits, unreadable text is 0,
// overlong digits saturate instead of wrapping.
TEST_F (EditorSwitchesReading, IntegerSwitchesReadThroughTheSaturatingParser)
{
    // Traced cases: " \t 7 \n" trims to 7. "12abc" keeps its leading digits. "4.9" and "0x10" stop
    // at the first non-digit, giving 4 and 0. Twenty nines, with either sign, clamp to int's
    // limits.
    const Reading readings[] {
        { std::nullopt, 0 },
        { "", 0 },
        { "   ", 0 },
        { "7", 7 },
        { " \t 7 \n", 7 },
        { "12abc", 12 },
        { "abc", 0 },
        { "-3", -3 },
        { "+4", 4 },
        { "4.9", 4 },
        { "0x10", 0 },
        { "99999999999999999999", intMax },
        { "-99999999999999999999", intMin },
    };

    // Every reader has the same int() type. So one table of readings checks each integer switch in
    // turn.
    const struct
    {
        const char* name;
        int (*read)();
    } switches[] {
        { "LANTERNMOTH_ART_TIER", EditorSwitches::artTierPercent },
        { "LANTERNMOTH_HEADLESS_RENDER", EditorSwitches::headlessRender },
        { "LANTERNMOTH_FORCE_HOVER", EditorSwitches::forceHover },
        { "LANTERNMOTH_FORCE_SETTINGS", EditorSwitches::forceSettings },
        { "LANTERNMOTH_FORCE_PRESETS", EditorSwitches::forcePresets },
    };

    for (const auto& s : switches)
        for (const auto& r : readings)
        {
            SCOPED_TRACE (std::string (s.name) + " = " + r.value.value_or ("(unset)"));
            const ScopedEnvironmentVariable variable (s.name, r.value);
            // These switches are kept for the process once read. Without this reread, the value
            // set just above would not show.
            EditorSwitches::reread();
            EXPECT_EQ ((juce::int64) s.read(), r.expected);
        }
}

TEST_F (EditorSwitchesReading, CacheBudgetDefaultsWhenUnsetEmptyOrNegative)
{
    constexpr auto fallback = EditorSwitches::defaultPaintCacheBudget;
    // 64 * 1024 * 1024 is 67108864 bytes.
    EXPECT_EQ (fallback, 64 * 1024 * 1024);

    // This reading differs from the integer switches in several ways. An unset, blank or negative
    // value gives the default, while "0" stays a budget of 0. The value is 64-bit, so 4294967296
    // survives and twenty nines clamp to int64's maximum. Text still reads only its leading
    // digits, so "512k" is 512 and "lots" is 0.
    const Reading readings[] {
        { std::nullopt, fallback },
        { "", fallback },
        { "  ", fallback },
        { "-1", fallback },
        { "-99999999999999999999", fallback },
        { "0", 0 },
        { " 1920000 ", 1920000 },
        { "4294967296", 4294967296LL }, // beyond 32 bits
        { "99999999999999999999", std::numeric_limits<juce::int64>::max() },
        { "512k", 512 },
        { "lots", 0 },
    };

    for (const auto& r : readings)
    {
        SCOPED_TRACE (r.value.value_or ("(unset)"));
        const ScopedEnvironmentVariable variable ("LANTERNMOTH_MAX_PAINT_CACHE_BYTES", r.value);
        EditorSwitches::reread();
        EXPECT_EQ (EditorSwitches::paintCacheBudgetBytes(), r.expected);
    }
}

// The process-wide switches are read once: a later change of the
// environment shows only after reread().
TEST_F (EditorSwitchesReading, ProcessWideSwitchesAreReadOnce)
{
    ScopedEnvironmentVariable tier ("LANTERNMOTH_ART_TIER", "50");
    ScopedEnvironmentVariable budget ("LANTERNMOTH_MAX_PAINT_CACHE_BYTES", "1000");
    ScopedEnvironmentVariable hover ("LANTERNMOTH_FORCE_HOVER", "1");
    // The fixture's reread came before these variables were set. So the first calls here pick them
    // up, and that reading is then kept.
    EXPECT_EQ (EditorSwitches::artTierPercent(), 50);
    EXPECT_EQ (EditorSwitches::paintCacheBudgetBytes(), 1000);
    EXPECT_EQ (EditorSwitches::forceHover(), 1);

    {
        const ScopedEnvironmentVariable laterTier ("LANTERNMOTH_ART_TIER", "70");
        // nullopt unsets the budget. After the reread below it falls back to the default.
        const ScopedEnvironmentVariable laterBudget ("LANTERNMOTH_MAX_PAINT_CACHE_BYTES", std::nullopt);
        const ScopedEnvironmentVariable laterHover ("LANTERNMOTH_FORCE_HOVER", "0");
        EXPECT_EQ (EditorSwitches::artTierPercent(), 50);
        EXPECT_EQ (EditorSwitches::paintCacheBudgetBytes(), 1000);
        EXPECT_EQ (EditorSwitches::forceHover(), 1);

        EditorSwitches::reread();
        EXPECT_EQ (EditorSwitches::artTierPercent(), 70);
        EXPECT_EQ (EditorSwitches::paintCacheBudgetBytes(), EditorSwitches::defaultPaintCacheBudget);
        EXPECT_EQ (EditorSwitches::forceHover(), 0);
    }
}

// Any non-empty value switches the cache or the release off ("0" too); the
// environment is looked at on every call.
TEST_F (EditorSwitchesReading, OffSwitchesFollowTheEnvironmentAtEachCall)
{
    const struct
    {
        std::optional<std::string> value;
        bool off;
    } cases[] { { std::nullopt, false }, { "", false }, { "0", true }, { "1", true }, { " ", true }, { "no", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value.value_or ("(unset)"));
        const ScopedEnvironmentVariable cache ("LANTERNMOTH_NO_PAINT_CACHE", c.value);
        EXPECT_EQ (EditorSwitches::noPaintCache(), c.off);
        // Setting the cache switch leaves the release switch untouched. The two read separate
        // variables.
        EXPECT_FALSE (EditorSwitches::noArtRelease());

        const ScopedEnvironmentVariable release ("LANTERNMOTH_NO_ART_RELEASE", c.value);
        EXPECT_EQ (EditorSwitches::noArtRelease(), c.off);
    }
}

// Editors of several instances may read the switches at once while a test
// forgets them: every reader sees a whole reading.
TEST (EditorSwitchesConcurrency, ReadersAndRereadMeetSafely)
{
    const ScopedEnvironmentVariable tier ("LANTERNMOTH_ART_TIER", "65");
    const ScopedEnvironmentVariable budget ("LANTERNMOTH_MAX_PAINT_CACHE_BYTES", "4096");
    // This test has no fixture. The reread makes the readers start from these two values.
    EditorSwitches::reread();

    std::atomic<bool> wrong { false };
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back (
            [&wrong]
            {
                // Each iteration reads both switches. A reading seen half-replaced by a concurrent
                // reread would give some other value and set wrong.
                for (int i = 0; i < 2000; ++i)
                    if (EditorSwitches::artTierPercent() != 65 || EditorSwitches::paintCacheBudgetBytes() != 4096)
                        wrong = true;
            });

    // The environment does not change during these rereads. So every reading a reader sees must
    // still be 65 and 4096.
    for (int i = 0; i < 2000; ++i)
        EditorSwitches::reread();

    for (auto& r : readers)
        r.join();
    EXPECT_FALSE (wrong.load());
    EditorSwitches::reread();
}
