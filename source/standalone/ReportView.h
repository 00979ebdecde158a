#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The report of the last saved master: the loudness plot above the command's
    text report.
*/
class ReportView : public juce::Component
{
public:
    ReportView();

    void setReport (const juce::String& text, const juce::Image& plot);
    const juce::String& getText() const noexcept { return reportText; }

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int width = 600;
    static constexpr float textHeight = 11.0f;

    /** Room for the plot at this width and the whole text report below it. */
    static constexpr int preferredHeight = 369 + 8 + 260;

private:
    juce::Rectangle<int> plotArea() const;

    juce::String reportText;
    juce::Image plotImage;
    juce::TextEditor text;
};
