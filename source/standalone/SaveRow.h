#pragma once

#include "BackgroundJob.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel::desk
{

/** The bottom row: "Save master…", a bar that says what saving does, how far it
    has got and how it ended, and "Cancel".
*/
class SaveRow : public juce::Component
{
public:
    SaveRow();

    /** Called when "Save master…" or "Cancel" is clicked. */
    std::function<void()> onSave, onCancel;

    /** "Save master…" needs a song and no save running; "Cancel" a save running. */
    void setEnabledFor (bool hasSong, bool saving);

    /** What saving does, as the bar says before any save. */
    void showHint();

    void showText (const juce::String&);
    juce::String getText() const { return shownText; }

    /** A save running: its file's name and how far it has got (0 to 1). */
    void showSaving (const juce::String& name, double progress);

    /** No save running: an empty bar. */
    void clearProgress();

    /** How a save that is no longer running ended: saved as `target`, cancelled, or failed with `error`. */
    void showOutcome (BackgroundJob::State, const juce::File& target, const juce::String& error);

    void resized() override;

private:
    juce::TextButton saveButton { "Save master..." };
    double progress = 0.0;
    juce::ProgressBar bar { progress };
    juce::TextButton cancelButton { "Cancel" };
    juce::String shownText;

    JUCE_DECLARE_NON_COPYABLE (SaveRow)
};

} // namespace ondrel::desk
