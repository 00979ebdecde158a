#pragma once

#include "RenderBridge.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel::desk
{

/** The last master's headline figures, large: integrated loudness, loudness range
    and true peak, the song's beside the master's. A song too short to measure
    has "too short" there instead of -inf.
*/
class MasterFigures : public juce::Component
{
public:
    void show (const SavedMaster&);
    void clear();

    /** The figures as they read, one line each ("INTEGRATED LOUDNESS -16.6 -> -9.9 LUFS"); empty when cleared. */
    juce::StringArray getLines() const;

    void paint (juce::Graphics&) override;

    /** The least height that holds them. */
    static constexpr int minimumHeight = 84;

private:
    struct Figure
    {
        juce::String name, song, master, unit;
        bool measured = true;
    };

    void paintFigure (juce::Graphics&, const Figure&, juce::Rectangle<int> column) const;

    std::vector<Figure> figures;
    juce::String note;
};

} // namespace ondrel::desk
