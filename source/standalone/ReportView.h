#pragma once

#include "LoudnessGraph.h"

namespace ondrel::desk
{

/** The report of the last saved master: the loudness graph above the command's
    text report.
*/
class ReportView : public juce::Component
{
public:
    ReportView();

    void setReport (const SavedMaster&);
    void clear();
    const juce::String& getText() const noexcept { return reportText; }

    void resized() override;

    static constexpr int width = 600;
    static constexpr int graphHeight = 369;
    static constexpr float textHeight = 11.0f;

    /** Room for the graph and the whole text report below it. */
    static constexpr int preferredHeight = graphHeight + 8 + 260;

private:
    juce::String reportText;
    LoudnessGraph graph;
    juce::TextEditor text;
};

} // namespace ondrel::desk
