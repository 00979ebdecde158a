#pragma once

#include "BackgroundJob.h"
#include "RenderBridge.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel::desk
{

/** The desk's top row: "Open song…", and the open song's name, its facts
    (length, rate, channels, then its loudness once measured) and a status line
    for warnings and errors, with a thin bar while the song is measured.
*/
class SongHeader : public juce::Component
{
public:
    SongHeader();

    /** Called when "Open song…" is clicked. */
    std::function<void()> onOpen;

    void setOpenEnabled (bool);

    /** A song just opened: its name and facts, and the measurement under way. */
    void showSong (const juce::String& name, double seconds, double rate, int channels);

    /** 0 to 1 while the song is measured. */
    void setMeasureProgress (double);

    /** The measurement's state: the loudness on the facts line when finished, the reason when failed. */
    void showMeasurement (BackgroundJob::State, const Measurement&);

    /** A message on the status line (in red when an error); an empty one hides the line. */
    void showStatus (const juce::String&, bool isError);

    juce::String getStatus() const { return status.getText(); }
    juce::String getFacts() const { return facts.getText(); }

    void resized() override;

private:
    /** The facts line up to its last part (which says what is being measured). */
    juce::String factsBeforeMeasurement() const;

    juce::TextButton openButton { "Open song..." };
    juce::Label title, facts, status;
    double measureProgress = 0.0;
    juce::ProgressBar measureBar { measureProgress };

    JUCE_DECLARE_NON_COPYABLE (SongHeader)
};

} // namespace ondrel::desk
