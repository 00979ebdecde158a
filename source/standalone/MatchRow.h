#pragma once

#include "LoudnessMatch.h"
#include "Player.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel::desk
{

/** The row under the transport: "Match loudness", which plays your mix (the panel's
    power off) as loud as the master, with the gain it plays it at; then "Audio
    settings…" and "About".
*/
class MatchRow : public juce::Component
{
public:
    MatchRow (Player&, const LoudnessMatch&);

    /** Called when "Audio settings…" or "About" is clicked. */
    std::function<void()> onAudioSettings, onAbout;

    /** Gives the player the dry gain that matches the master (once measured, when
        asked for) and says which it plays.
    */
    void update();

    void resized() override;

private:
    juce::String describe (bool measured, float gainDb) const;

    Player& player;
    const LoudnessMatch& match;
    juce::ToggleButton matchButton { "Match loudness" };
    juce::Label matchLabel;
    juce::TextButton settingsButton { "Audio settings..." };
    juce::TextButton aboutButton { "About" };

    JUCE_DECLARE_NON_COPYABLE (MatchRow)
};

} // namespace ondrel::desk
