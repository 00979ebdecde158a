#pragma once

#include "Player.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel::desk
{

/** The transport under the panel: "Play"/"Pause", the position bar (click or drag),
    the time and "Loop".
*/
class TransportRow : public juce::Component
{
public:
    explicit TransportRow (Player&);

    /** Called when "Play"/"Pause" is clicked. */
    std::function<void()> onPlayPause;

    bool isLooping() const { return loopButton.getToggleState(); }

    /** Brings the controls up to date with the player. */
    void update();

    void resized() override;

private:
    Player& player;
    juce::TextButton playButton { "Play" };
    juce::Slider positionSlider;
    juce::Label timeLabel;
    juce::ToggleButton loopButton { "Loop" };

    JUCE_DECLARE_NON_COPYABLE (TransportRow)
};

} // namespace ondrel::desk
