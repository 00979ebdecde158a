/*
 * Lays out the loudness-match toggle, its status text, and the settings and About buttons in one
 * row. It also decides the dry gain the player gets. update() reads the match job's state and the
 * toggle each time it runs, whether called from the toggle's click or from outside. It gives the
 * player 0 dB unless a finished measurement is asked for.
 */
#include "MatchRow.h"

#include "DeskControls.h"
#include "DeskLook.h"

namespace ondrel::desk
{

MatchRow::MatchRow (Player& p, const LoudnessMatch& m) : player (p),
                                                         match (m)
{
    // Matching starts on, but the player only receives a gain once update() is called.
    matchButton.setToggleState (true, juce::dontSendNotification);
    matchButton.onClick = [this] { update(); };
    addAndMakeVisible (matchButton);

    matchLabel.setFont (DeskLook::monospace (12.0f));
    matchLabel.setColour (juce::Label::textColourId, DeskLook::dim);
    addAndMakeVisible (matchLabel);

    settingsButton.setButtonText (DeskLook::utf8 (u8"Audio settings…"));
    settingsButton.onClick = [this] {
        if (onAudioSettings != nullptr)
            onAudioSettings();
    };
    addAndMakeVisible (settingsButton);

    aboutButton.onClick = [this] {
        if (onAbout != nullptr)
            onAbout();
    };
    addAndMakeVisible (aboutButton);
    leaveKeyboardToDesk ({ &matchButton, &settingsButton, &aboutButton });
}

void MatchRow::update()
{
    const auto measured = match.getState() == BackgroundJob::State::finished;
    const auto gainDb = measured && matchButton.getToggleState() ? match.getGainDb() : 0.0f;
    player.setDryGainDb (gainDb);
    matchLabel.setText (describe (measured, gainDb), juce::dontSendNotification);
}

juce::String MatchRow::describe (bool measured, float gainDb) const
{
    // This check comes first, so with no song loaded the text says nothing about measuring.
    if (! player.hasSong())
        return "Panel power switch: master or your mix";

    if (! measured)
        return DeskLook::utf8 (u8"Power off: your mix (measuring…)");

    if (matchButton.getToggleState())
        return "Power off: your mix, " + formatDecibels (gainDb, true) + " dB to match";

    return "Power off: your mix at its own level";
}

void MatchRow::resized()
{
    auto row = getLocalBounds();
    // Fixed widths are taken from both ends: 170 on the left, then 70 and 150 on the right with an
    // 8-pixel gap. The label takes whatever width is left.
    matchButton.setBounds (row.removeFromLeft (170));
    aboutButton.setBounds (row.removeFromRight (70));
    row.removeFromRight (8);
    settingsButton.setBounds (row.removeFromRight (150));
    matchLabel.setBounds (row);
}

} // namespace ondrel::desk
