/*
 * Draws the top row: an open button that passes clicks to onOpen, the song's title, a facts line,
 * and under it a status line and a thin measuring bar, both hidden at first. showSong writes the
 * facts with a last part saying the song is being measured; showMeasurement cuts that last part
 * off at the separator and puts the loudness or nothing in its place. That works as long as no
 * part after the first facts contains the separator itself. The bar watches measureProgress, which
 * setMeasureProgress sets.
 */
#include "SongHeader.h"

#include "DeskControls.h"
#include "DeskFormat.h"
#include "DeskLook.h"

namespace ondrel::desk
{

namespace
{
    // Shorthand for DeskLook::utf8, used below on every literal that holds non-ASCII characters.
    constexpr auto utf8 = &DeskLook::utf8;
    constexpr auto separator = u8"  ·  "; // between the facts
} // namespace

SongHeader::SongHeader()
{
    openButton.setButtonText (utf8 (u8"Open song…"));
    openButton.onClick = [this] {
        if (onOpen != nullptr)
            onOpen();
    };
    addAndMakeVisible (openButton);

    title.setFont (DeskLook::monospace (18.0f, true));
    title.setText ("No song open", juce::dontSendNotification);
    addAndMakeVisible (title);

    facts.setFont (DeskLook::monospace (12.5f));
    facts.setColour (juce::Label::textColourId, DeskLook::dim);
    facts.setText (utf8 (u8"Drop a song here or click “Open song…” (WAV, AIFF, FLAC, Ogg, MP3)"),
                   juce::dontSendNotification);
    addAndMakeVisible (facts);

    status.setFont (DeskLook::monospace (12.5f));
    // Added but not shown: showStatus shows the status when it has a message, and showSong shows
    // the bar.
    addChildComponent (status);
    addChildComponent (measureBar);
    leaveKeyboardToDesk ({ &openButton });
}

void SongHeader::setOpenEnabled (bool shouldBeEnabled)
{
    openButton.setEnabled (shouldBeEnabled);
}

void SongHeader::showSong (const juce::String& name, double seconds, double rate, int channels)
{
    title.setText (name, juce::dontSendNotification);
    facts.setColour (juce::Label::textColourId, DeskLook::dim);
    // Any channel count other than 1 reads as stereo. The last part is the measuring note that
    // factsBeforeMeasurement drops later.
    facts.setText (minutesAndSeconds (seconds) + utf8 (separator) + formatRate (rate) + utf8 (separator)
                       + (channels == 1 ? "mono" : "stereo") + utf8 (separator) + utf8 (u8"measuring loudness…"),
                   juce::dontSendNotification);
    measureBar.setVisible (true);
}

void SongHeader::setMeasureProgress (double progress)
{
    measureProgress = progress;
}

void SongHeader::showMeasurement (BackgroundJob::State state, const Measurement& m)
{
    // Every state but running hides the bar. A cancelled measurement changes nothing else, so the
    // facts line keeps its measuring note.
    measureBar.setVisible (state == BackgroundJob::State::running);

    if (state == BackgroundJob::State::finished)
    {
        auto text = factsBeforeMeasurement() + utf8 (separator);

        // A note, such as the song being too short, replaces the numbers; otherwise the input's
        // integrated loudness and true peak follow, then the master's integrated loudness.
        if (m.loudnessNote.isNotEmpty())
            text << m.loudnessNote;
        else
            text << formatDecibels (m.input.integratedLufs) << " LUFS, "
                 << formatDecibels (m.input.truePeakDbtp) << " dBTP"
                 << utf8 (u8"  →  master ") << formatDecibels (m.master.integratedLufs) << " LUFS";

        facts.setText (text, juce::dontSendNotification);
    }
    else if (state == BackgroundJob::State::failed)
    {
        facts.setText (factsBeforeMeasurement(), juce::dontSendNotification);
        showStatus ("cannot measure the song: " + m.error, true);
    }
}

juce::String SongHeader::factsBeforeMeasurement() const
{
    // When the separator is missing, upToLastOccurrenceOf returns the whole text.
    return facts.getText().upToLastOccurrenceOf (utf8 (separator), false, false);
}

void SongHeader::showStatus (const juce::String& message, bool isError)
{
    status.setText (message, juce::dontSendNotification);
    status.setColour (juce::Label::textColourId, isError ? DeskLook::error : DeskLook::dim);
    status.setVisible (message.isNotEmpty());
}

void SongHeader::resized()
{
    openButton.setBounds (0, 4, 150, 32);
    const auto text = getLocalBounds().withTrimmedLeft (166).withTrimmedBottom (8);
    title.setBounds (text.withHeight (26));
    facts.setBounds (text.withTrimmedTop (26).withHeight (20));
    // The bar, from 50 down, and the status, from 46 down, take the same space under the facts
    // line, so they overlap.
    measureBar.setBounds (text.withTrimmedTop (50).withHeight (6).reduced (4, 0));
    status.setBounds (text.withTrimmedTop (46).withHeight (18));
}

} // namespace ondrel::desk
