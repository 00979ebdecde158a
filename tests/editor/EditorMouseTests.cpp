/*
 * Calls the editor's mouse handlers directly and watches the power parameter through a listener
 * that logs each gesture and value change in order. It checks that a press and a release, both
 * inside the switch's well, toggle the power in exactly one begin, value, end gesture. A press
 * alone, or any press or release outside the well, must leave the power untouched. Repaints are
 * counted by installing a RepaintCounter as the editor's cached image.
 */
#include "EditorTestSupport.h"

using namespace editortest;

namespace
{
/** Records what the power parameter tells its listeners, in order. */
struct ParameterLog : public juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float newValue) override
    {
        events.add ("value " + juce::String (newValue));
    }

    void parameterGestureChanged (int, bool starting) override
    {
        events.add (starting ? "begin" : "end");
    }

    juce::StringArray events;
};

struct EditorMouse : public ::testing::Test
{
    EditorMouse()
    {
        // Each repaint that RepaintCounter records increments the fixture's repaints field.
        editor.setCachedComponentImage (new RepaintCounter (repaints));
        editor.setVisible (true);
        processor.powerParam->addListener (&log);
        // Zeroed after setVisible, so only repaints caused by the test's own mouse events are
        // counted.
        repaints = 0;
    }

    // The destructor body runs before any member is destroyed, so the processor still exists when
    // the listener is removed.
    ~EditorMouse() override { processor.powerParam->removeListener (&log); }

    // Declared before the editor, which is built from it, so the editor is destroyed first.
    OndrelProcessor processor;
    OndrelEditor editor { processor, TestArt::get().resources() };
    ParameterLog log;
    int repaints = 0;
};
} // namespace

TEST_F (EditorMouse, ClickInsideTheWellTogglesInsideOneGesture)
{
    const juce::StringArray offGesture { "begin", "value 0", "end" };
    const juce::StringArray onGesture { "begin", "value 1", "end" };

    // Both this press and the release at (360, 280) lie inside the well. The power starts on, so
    // this first click turns it off.
    editor.mouseDown (mouseAt (editor, { 350.0f, 270.0f }));
    EXPECT_TRUE (Access::switchPressed (editor));
    EXPECT_EQ (repaints, 1);
    EXPECT_TRUE (log.events.isEmpty()) << "nothing changes before the release";

    editor.mouseUp (mouseAt (editor, { 360.0f, 280.0f }));
    EXPECT_FALSE (Access::switchPressed (editor));
    EXPECT_EQ (repaints, 2);
    EXPECT_EQ (log.events, offGesture);
    EXPECT_FALSE (processor.isPowerOn());

    log.events.clear();
    editor.mouseDown (mouseAt (editor, { 350.0f, 270.0f }));
    editor.mouseUp (mouseAt (editor, { 350.0f, 270.0f }));
    EXPECT_EQ (log.events, onGesture);
    EXPECT_TRUE (processor.isPowerOn());
}

// Each case starts from the power state the previous case left. A press inside repaints once and
// its release repaints again, while a press outside leaves only the release's repaint.
TEST_F (EditorMouse, PressAndReleaseMustBothBeInsideTheWell)
{
    // The well is x 304 to 410, y 258 to 290: left and top edges inside, right and bottom outside.
    const struct
    {
        juce::Point<float> down, up;
        bool toggles;
        int repaints;
    } cases[] = {
        { { 304.0f, 258.0f }, { 304.0f, 258.0f }, true, 2 },
        { { 409.9f, 289.9f }, { 409.9f, 289.9f }, true, 2 },
        { { 350.0f, 270.0f }, { 410.0f, 270.0f }, false, 2 }, // release outside cancels
        { { 350.0f, 270.0f }, { 350.0f, 290.0f }, false, 2 },
        { { 350.0f, 270.0f }, { 303.9f, 270.0f }, false, 2 },
        { { 410.0f, 270.0f }, { 350.0f, 270.0f }, false, 1 }, // press outside: only the release repaints
        { { 350.0f, 257.9f }, { 350.0f, 270.0f }, false, 1 },
        { { 10.0f, 10.0f }, { 10.0f, 10.0f }, false, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.down.toString() + " -> " + c.up.toString());
        const auto wasOn = processor.isPowerOn();
        log.events.clear();
        repaints = 0;

        editor.mouseDown (mouseAt (editor, c.down));
        editor.mouseUp (mouseAt (editor, c.up));

        // The power flips only in the cases marked toggles. Those cases must log exactly begin,
        // value and end, and no other case may log anything.
        EXPECT_EQ (processor.isPowerOn(), c.toggles ? ! wasOn : wasOn);
        EXPECT_EQ (log.events.size(), c.toggles ? 3 : 0);
        EXPECT_EQ (repaints, c.repaints);
        EXPECT_FALSE (Access::switchPressed (editor));
    }
}
