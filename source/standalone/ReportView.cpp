#include "ReportView.h"

#include "DeskLook.h"

ReportView::ReportView()
{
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

void ReportView::setReport (const juce::String& report, const juce::Image& plot)
{
    reportText = report;
    plotImage = plot;
    text.setText (report, false);
    text.moveCaretToTop (false);
    resized();
    repaint();
}

juce::Rectangle<int> ReportView::plotArea() const
{
    if (! plotImage.isValid())
        return {};

    const auto w = getWidth();
    return { 0, 0, w, juce::roundToInt (w * plotImage.getHeight() / static_cast<double> (plotImage.getWidth())) };
}

void ReportView::paint (juce::Graphics& g)
{
    if (plotImage.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (plotImage, plotArea().toFloat(), juce::RectanglePlacement::stretchToFit);
        g.setColour (DeskLook::edge);
        g.drawRect (plotArea());
    }
}

void ReportView::resized()
{
    text.setBounds (getLocalBounds().withTrimmedTop (plotArea().getHeight() + 8));
}
