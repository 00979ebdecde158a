#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <optional>

// The editor needs JUCE's GUI side and a message manager on the test thread. Listing the
// tests (done at build time, without a display) needs neither.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    std::optional<juce::ScopedJuceInitialiser_GUI> gui;

    if (! testing::GTEST_FLAG (list_tests))
        gui.emplace();

    return RUN_ALL_TESTS();
}
