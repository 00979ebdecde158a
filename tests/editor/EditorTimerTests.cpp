/*
 * Drives the editor's timer by hand and checks how each tick turns the processor's flags and peaks
 * into lamp holds, levels and repaint requests. The fixture gives the editor a RepaintCounter as
 * its cached image, so every repaint request raises a counter, and tick() compares that counter
 * before and after the callback. A tick also clears the processor's flags and peaks, so a test
 * sets them again before any tick that should see new signal.
 */
#include "EditorTestSupport.h"

#include <cmath>
#include <limits>

using namespace editortest;

namespace
{
/** An editor whose repaint requests are counted; the test drives its timer by hand. */
struct EditorTimer : public ::testing::Test
{
    EditorTimer()
    {
        // The component takes ownership of the counter. Repaints reach it only while the editor is
        // visible, and setVisible itself requests one, which is why the count is reset afterwards.
        editor.setCachedComponentImage (new RepaintCounter (repaints));
        editor.setVisible (true);
        repaints = 0;
    }

    /** One tick; true when it asked for a repaint. */
    bool tick()
    {
        const auto before = repaints;
        editor.timerCallback();
        // Any number of requests in one callback gives a single true.
        return repaints > before;
    }

    int sigHold() const { return Access::sigHold (editor); }
    int procHold() const { return Access::procHold (editor); }
    float sigLevel() const { return Access::sigBrightness (editor); }
    float procAmount() const { return Access::procAmountDb (editor); }

    OndrelProcessor processor;
    // The editor is declared after the processor, so the processor is built before the editor's
    // constructor uses it and is destroyed after it.
    OndrelEditor editor { processor, TestArt::get().resources() };
    int repaints = 0;
};
} // namespace

TEST_F (EditorTimer, SigBurstHoldsDecaysAndGoesDark)
{
    processor.sigFlag = true;
    processor.sigPeak = 0.9f;

    // A peak of 0.9 is above -6 dBFS, so the level caps at 1. The level then decays by 0.75 per
    // tick while the hold counts down from 3, and drops to 0 with the hold. The fifth tick changes
    // nothing, so it asks for no repaint.
    const struct
    {
        int hold;
        float level;
        bool repaint;
    } ticks[] = {
        { 3, 1.0f, true },
        { 2, 0.75f, true },
        { 1, 0.5625f, true },
        { 0, 0.0f, true },
        { 0, 0.0f, false },
    };

    for (size_t i = 0; i < std::size (ticks); ++i)
    {
        SCOPED_TRACE ("tick " + std::to_string (i + 1));
        EXPECT_EQ (tick(), ticks[i].repaint);
        EXPECT_EQ (sigHold(), ticks[i].hold);
        EXPECT_FLOAT_EQ (sigLevel(), ticks[i].level);
        EXPECT_EQ (procHold(), 0);
    }

    // The first tick used up the flag and the peak, so this burst is not seen again.
    EXPECT_FALSE (processor.sigFlag.load());
    EXPECT_EQ (processor.sigPeak.load(), 0.0f);
}

TEST_F (EditorTimer, FreshSigLevelFromPeak)
{
    // 0.3 just above -30 dBFS, linear in dB up to 1 at -6 dBFS; nothing at or below -30 dBFS.
    const struct
    {
        float peak;
        float level;
    } cases[] = {
        { 0.1f, 0.3f + 0.7f * 10.0f / 24.0f },
        { 0.0317f, 0.3f },
        { 0.5f, 1.0f },
        { 4.0f, 1.0f },
        { 0.03f, 0.0f },
        { 0.0f, 0.0f },
        { -0.5f, 0.0f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
    };

    // A peak of 0.1 is -20 dBFS, 10 dB above the floor. 0.0317 is about -29.98 dBFS and 0.03 about
    // -30.46 dBFS. Zero, negative and NaN peaks stay dark, yet the flag still starts a hold of 3.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.peak);
        // Each case gets a new editor, so no decayed level can beat the fresh one. The shared
        // processor's flag and peak were cleared by the previous case's tick.
        OndrelEditor e (processor, TestArt::get().resources());
        processor.sigFlag = true;
        processor.sigPeak = c.peak;
        e.timerCallback();
        EXPECT_EQ (Access::sigHold (e), 3);
        EXPECT_NEAR (Access::sigBrightness (e), c.level, 0.002f);
    }
}

TEST_F (EditorTimer, FlagsRestartTheirHoldsAndFreshValuesOnlyWinWhenLarger)
{
    processor.procFlag = true;
    processor.procPeak = 2.0f;
    EXPECT_TRUE (tick());
    EXPECT_EQ (procHold(), 3);
    EXPECT_FLOAT_EQ (procAmount(), 2.0f);

    EXPECT_TRUE (tick());
    EXPECT_EQ (procHold(), 2);
    EXPECT_FLOAT_EQ (procAmount(), 1.5f);

    // A smaller fresh amount does not replace the decayed one; the flag restarts the hold.
    processor.procFlag = true;
    processor.procPeak = 1.0f;
    tick();
    EXPECT_EQ (procHold(), 3);
    // The previous 1.5 decays to 1.125, which beats the fresh 1.0.
    EXPECT_FLOAT_EQ (procAmount(), 1.125f);

    processor.procFlag = true;
    processor.procPeak = 2.5f;
    tick();
    EXPECT_FLOAT_EQ (procAmount(), 2.5f);

    for (int expected : { 2, 1, 0, 0 })
    {
        tick();
        EXPECT_EQ (procHold(), expected);
    }

    EXPECT_EQ (procAmount(), 0.0f) << "a hold at 0 drops the amount at once";
    EXPECT_EQ (sigHold(), 0);
}

TEST_F (EditorTimer, FlagWithoutPeakRunsTheHoldButStaysDark)
{
    processor.sigFlag = true;
    EXPECT_TRUE (tick()) << "the hold started";
    EXPECT_EQ (sigHold(), 3);
    EXPECT_EQ (sigLevel(), 0.0f);

    // A peak taken while the hold runs lights the lamp then.
    processor.sigPeak = 0.1f;
    // With no flag this time, the hold keeps counting down. The fresh 0.1 gives 0.3 + 0.7 × 10/24
    // ≈ 0.5917, which beats the decayed 0.
    EXPECT_TRUE (tick());
    EXPECT_EQ (sigHold(), 2);
    EXPECT_NEAR (sigLevel(), 0.5917f, 0.001f);
}

TEST_F (EditorTimer, PowerOffDropsValuesButEmptiesTheIndicatorBlock)
{
    *processor.powerParam = false;
    processor.sigFlag = true;
    processor.procFlag = true;
    processor.sigPeak = 1.0f;
    processor.procPeak = 5.0f;

    EXPECT_TRUE (tick()) << "power differs from the last tick";
    EXPECT_EQ (sigHold(), 3);
    EXPECT_EQ (procHold(), 3);
    // With the power off, the flags still start the holds and the processor's values are still
    // consumed, but both levels stay at 0.
    EXPECT_EQ (sigLevel(), 0.0f);
    EXPECT_EQ (procAmount(), 0.0f);
    EXPECT_FALSE (processor.sigFlag.load());
    EXPECT_FALSE (processor.procFlag.load());
    EXPECT_EQ (processor.sigPeak.load(), 0.0f);
    EXPECT_EQ (processor.procPeak.load(), 0.0f);

    EXPECT_FALSE (tick()) << "holds keep counting, nothing visible changes";
    EXPECT_EQ (sigHold(), 2);

    *processor.powerParam = true;
    EXPECT_TRUE (tick()) << "the host switched the power back on";
    EXPECT_EQ (sigHold(), 1);
    EXPECT_TRUE (tick()) << "holds reach 0";
    EXPECT_FALSE (tick());
}

TEST_F (EditorTimer, RepaintsOnlyOnVisibleSteps)
{
    // The PROC level 0.3 + 0.7 * clamp (dB / 3) is compared in steps of 1/32.
    const struct
    {
        bool flag;
        float peak;
        bool repaint;
        const char* why;
    } ticks[] = {
        { true, 0.0f, true, "hold starts" },
        { true, 0.01f, false, "9.6 and 9.67 steps both round to 10" },
        { true, 0.2f, true, "11.09 steps" },
        { false, 0.0f, false, "0.15 dB: 10.72 rounds to 11 again" },
        { false, 0.0f, true, "0.1125 dB: 10.44 rounds to 10" },
        { false, 0.0f, true, "hold reaches 0" },
        { false, 0.0f, false, "nothing changes" },
        { false, 0.0f, false, "nothing changes" },
    };

    // The flag on the third tick restarts the hold at 3, so ticks four to six count it to 0. The
    // amounts 0.15 and 0.1125 are 0.2 decayed once and twice by 0.75.
    for (const auto& t : ticks)
    {
        SCOPED_TRACE (t.why);
        processor.procFlag = t.flag;
        processor.procPeak = t.peak;
        EXPECT_EQ (tick(), t.repaint);
    }

    EXPECT_EQ (procHold(), 0);
    EXPECT_EQ (sigHold(), 0);
}
