/*
 * Shows a saved master as the loudness graph above a read-only, scrolling view of its text report,
 * and keeps that report as a string so getText can hand it back; setReport and clear keep the
 * graph, the text view and the string in step.
 */
#include "ReportView.h"

#include "DeskLook.h"

namespace ondrel::desk
{

ReportView::ReportView()
{
    addAndMakeVisible (graph);
    text.setMultiLine (true, false);
    text.setReadOnly (true);
    text.setScrollbarsShown (true);
    text.setCaretVisible (false);
    text.setFont (DeskLook::monospace (textHeight));
    text.setColour (juce::TextEditor::backgroundColourId, DeskLook::panel);
    text.setColour (juce::TextEditor::textColourId, DeskLook::text);
    text.setColour (juce::TextEditor::outlineColourId, DeskLook::edge);
    text.setColour (juce::TextEditor::focusedOutlineColourId, DeskLook::edge);
    addAndMakeVisible (text);
}

void ReportView::setReport (const SavedMaster& saved)
{
    reportText = saved.report;
    graph.show (saved);
    text.setText (saved.report, false);
    // Each new report starts at its first line rather than wherever the previous one was scrolled.
    text.moveCaretToTop (false);
}

void ReportView::clear()
{
    reportText = {};
    graph.clear();
    text.clear();
}

void ReportView::resized()
{
    auto area = getLocalBounds();
    graph.setBounds (area.removeFromTop (graphHeight));
    text.setBounds (area.withTrimmedTop (8));
}

} // namespace ondrel::desk
