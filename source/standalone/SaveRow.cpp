/*
 * Builds the bottom row: a save button and a cancel button that pass clicks on to onSave and
 * onCancel when these are set, and a progress bar between them whose text is the row's status
 * line. The bar watches the progress member, so showSaving moves both the fraction and the text,
 * while clearProgress empties only the fraction and leaves the text. A state other than finished,
 * cancelled or failed leaves the text unchanged in showOutcome.
 */
#include "SaveRow.h"

#include "DeskControls.h"
#include "DeskLook.h"

namespace ondrel::desk
{

SaveRow::SaveRow()
{
    saveButton.setButtonText (DeskLook::utf8 (u8"Save master…"));
    saveButton.onClick = [this] {
        if (onSave != nullptr)
            onSave();
    };
    addAndMakeVisible (saveButton);
    showHint();
    addAndMakeVisible (bar);
    cancelButton.onClick = [this] {
        if (onCancel != nullptr)
            onCancel();
    };
    addAndMakeVisible (cancelButton);
    leaveKeyboardToDesk ({ &saveButton, &cancelButton });
}

void SaveRow::setEnabledFor (bool hasSong, bool saving)
{
    // A save cannot be started while one runs, and cancel is live only then.
    saveButton.setEnabled (hasSong && ! saving);
    cancelButton.setEnabled (saving);
}

void SaveRow::showHint()
{
    showText ("Saves the master as 24-bit WAV or FLAC, exactly as ondrel-render does");
}

void SaveRow::showText (const juce::String& text)
{
    shownText = text;
    bar.setTextToDisplay (text);
}

void SaveRow::showSaving (const juce::String& name, double soFar)
{
    progress = soFar;
    // The fraction is shown as a whole percentage; for example 0.456 reads as 46%.
    showText (DeskLook::utf8 (u8"Saving ") + name + DeskLook::utf8 (u8"…  ") + juce::String (juce::roundToInt (progress * 100.0)) + "%");
}

void SaveRow::clearProgress()
{
    progress = 0.0;
}

void SaveRow::showOutcome (BackgroundJob::State state, const juce::File& target, const juce::String& error)
{
    if (state == BackgroundJob::State::finished)
        showText (DeskLook::utf8 (u8"Saved ") + target.getFullPathName());
    else if (state == BackgroundJob::State::cancelled)
        showText ("Cancelled: nothing was saved");
    else if (state == BackgroundJob::State::failed)
        showText ("Not saved: " + error);
}

void SaveRow::resized()
{
    auto row = getLocalBounds();
    saveButton.setBounds (row.removeFromLeft (150));
    cancelButton.setBounds (row.removeFromRight (90));
    bar.setBounds (row.withTrimmedLeft (10).withTrimmedRight (10));
}

} // namespace ondrel::desk
