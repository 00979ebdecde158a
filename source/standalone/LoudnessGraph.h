#pragma once

#include "RenderBridge.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel::desk
{

/** The report's graph, drawn for the size it has in the window: the song's and
    the master's short-term loudness with their integrated loudness above, the
    leveler's gain and the limiter's reduction below, on one time axis. A song too
    short to measure gets that said instead of curves.
*/
class LoudnessGraph : public juce::Component
{
public:
    LoudnessGraph();

    void show (const SavedMaster&);
    void clear();

    void paint (juce::Graphics&) override;

    /** Axis labels and legends, in pixels. */
    static constexpr float textHeight = 11.5f;

private:
    void paintLoudness (juce::Graphics&, juce::Rectangle<float> panel, double step);
    void paintGain (juce::Graphics&, juce::Rectangle<float> panel, double step);

    LoudnessHistory history;
    Loudness input, master;
    juce::String note;
    bool hasMaster = false;
};

} // namespace ondrel::desk
