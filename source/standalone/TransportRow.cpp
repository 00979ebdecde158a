/*
 * Draws the transport row and keeps it in step with the Player it is given. Play/pause clicks go
 * to onPlayPause, loop toggles go straight to the player, and clicking or dragging the position
 * bar seeks it. update reads whether there is a song, its length, position and rate from the
 * player and sets the buttons, bar and time from them, so the row shows the player only as of the
 * last update call.
 */
#include "TransportRow.h"

#include "DeskControls.h"
#include "DeskFormat.h"
#include "DeskLook.h"

namespace ondrel::desk
{

TransportRow::TransportRow (Player& p) : player (p)
{
    playButton.onClick = [this] {
        if (onPlayPause != nullptr)
            onPlayPause();
    };
    addAndMakeVisible (playButton);

    positionSlider.setSliderStyle (juce::Slider::LinearBar);
    positionSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    positionSlider.setRange (0.0, 1.0);
    positionSlider.setColour (juce::Slider::trackColourId, DeskLook::accent.withAlpha (0.45f));
    positionSlider.setColour (juce::Slider::backgroundColourId, DeskLook::panel);
    positionSlider.setColour (juce::Slider::textBoxOutlineColourId, DeskLook::edge.brighter (0.2f));
    positionSlider.onValueChange = [this] {
        // Only a user's move seeks, and never a setValue from update. The 0 to 1 value times the
        // length in samples gives the target: 0.5 of 882000 seeks to 441000.
        if (positionSlider.isMouseButtonDown())
            player.seek (static_cast<juce::int64> (positionSlider.getValue() * static_cast<double> (player.getLength())));
    };
    addAndMakeVisible (positionSlider);

    timeLabel.setFont (DeskLook::monospace (13.0f));
    timeLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (timeLabel);

    loopButton.onClick = [this] { player.setLooping (loopButton.getToggleState()); };
    addAndMakeVisible (loopButton);
    leaveKeyboardToDesk ({ &playButton, &positionSlider, &loopButton });
}

void TransportRow::update()
{
    const auto hasSong = player.hasSong();
    const auto length = static_cast<double> (player.getLength());
    const auto position = static_cast<double> (player.getPosition());
    // A rate of at least 1 keeps the time divisions below from dividing by zero when no rate is
    // known.
    const auto rate = juce::jmax (1.0, player.getSongRate());

    playButton.setEnabled (hasSong);
    positionSlider.setEnabled (hasSong);
    playButton.setButtonText (player.isPlaying() ? "Pause" : "Play");

    // During a drag the value is left alone, so the playhead does not pull the bar from under the
    // mouse.
    if (! positionSlider.isMouseButtonDown())
        positionSlider.setValue (hasSong ? position / length : 0.0, juce::dontSendNotification);

    timeLabel.setText (hasSong ? minutesAndSeconds (position / rate) + " / " + minutesAndSeconds (length / rate) : "-:-- / -:--",
                       juce::dontSendNotification);
}

void TransportRow::resized()
{
    auto row = getLocalBounds();
    playButton.setBounds (row.removeFromLeft (90));
    loopButton.setBounds (row.removeFromRight (80).withTrimmedLeft (12));
    timeLabel.setBounds (row.removeFromRight (130));
    positionSlider.setBounds (row.withTrimmedLeft (10).reduced (0, 4));
}

} // namespace ondrel::desk
