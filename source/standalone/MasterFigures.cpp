/*
 * Keeps the song's and the master's headline figures as formatted text and draws them as equal
 * columns in a rounded panel. show() fills three figures from a saved master and clear() empties
 * them. Both set the accessibility description from getLines() and then repaint. While there are
 * no figures, paint() draws nothing. An unmeasured figure reads "too short" both on screen and in
 * the lines.
 */
#include "MasterFigures.h"

#include "DeskLook.h"

namespace ondrel::desk
{

namespace
{
    const auto tooShort = "too short";
}

void MasterFigures::show (const SavedMaster& saved)
{
    // Any loudness note marks integrated loudness and loudness range as unmeasured, while true
    // peak is always shown.
    const auto measured = saved.loudnessNote.isEmpty(); // the true peak needs no minimum length

    figures = { { "INTEGRATED LOUDNESS", formatDecibels (saved.input.integratedLufs), formatDecibels (saved.master.integratedLufs), "LUFS", measured },
                { "LOUDNESS RANGE", formatDecibels (saved.input.rangeLu), formatDecibels (saved.master.rangeLu), "LU", measured },
                { "TRUE PEAK", formatDecibels (saved.input.truePeakDbtp), formatDecibels (saved.master.truePeakDbtp), "dBTP", true } };
    note = saved.loudnessNote;
    setDescription (getLines().joinIntoString ("\n"));
    repaint();
}

void MasterFigures::clear()
{
    figures.clear();
    note = {};
    setDescription ({});
    repaint();
}

juce::StringArray MasterFigures::getLines() const
{
    juce::StringArray lines;

    for (const auto& f : figures)
        lines.add (f.name + " " + (f.measured ? f.song + " -> " + f.master + " " + f.unit : juce::String (tooShort)));

    return lines;
}

void MasterFigures::paint (juce::Graphics& g)
{
    if (figures.empty())
        return;

    auto box = getLocalBounds().withTrimmedTop (4);
    g.setColour (DeskLook::panel);
    g.fillRoundedRectangle (box.toFloat(), 6.0f);
    g.setColour (DeskLook::edge);
    g.drawRoundedRectangle (box.toFloat().reduced (0.5f), 6.0f, 1.0f);
    // The row is 70 pixels high, centred, and 20 pixels in from each side. For example, a 640-wide
    // box gives a 600-wide row and three columns of 200; integer division drops any remainder.
    const auto row = box.withSizeKeepingCentre (box.getWidth() - 40, 70);
    const auto columnWidth = row.getWidth() / static_cast<int> (figures.size());

    for (size_t i = 0; i < figures.size(); ++i)
        paintFigure (g, figures[i], row.withTrimmedLeft (static_cast<int> (i) * columnWidth).withWidth (columnWidth));

    if (note.isNotEmpty())
    {
        // under the two figures it concerns, where their units would be
        g.setColour (DeskLook::dim);
        g.setFont (DeskLook::monospace (11.5f));
        // The note spans the first two columns only, over their bottom 18 pixels.
        g.drawText (note, row.withWidth (2 * columnWidth).removeFromBottom (18), juce::Justification::centredLeft);
    }
}

void MasterFigures::paintFigure (juce::Graphics& g, const Figure& f, juce::Rectangle<int> column) const
{
    g.setColour (DeskLook::dim);
    g.setFont (DeskLook::monospace (11.5f, true));
    g.drawText (f.name, column.removeFromTop (18), juce::Justification::centredLeft);
    // The column stacks 18 pixels of name, 34 of values and 18 of unit, which adds up to the row's
    // 70.
    auto values = column.removeFromTop (34);

    if (! f.measured)
    {
        g.setFont (DeskLook::monospace (20.0f, true));
        g.drawText (tooShort, values, juce::Justification::centredLeft);
        return;
    }

    g.setFont (DeskLook::monospace (24.0f, true));
    // The song value's box is the text's width plus a space, rounded, with one pixel spare. This
    // keeps the arrow right after the number whatever its width.
    const auto songWidth = juce::roundToInt (g.getCurrentFont().getStringWidthFloat (f.song + " ")) + 1;
    g.setColour (DeskLook::dry);
    g.drawText (f.song, values.removeFromLeft (songWidth), juce::Justification::centredLeft);
    g.setColour (DeskLook::dim);
    g.setFont (DeskLook::monospace (18.0f));
    g.drawText (DeskLook::utf8 (u8"→"), values.removeFromLeft (26), juce::Justification::centredLeft);
    g.setColour (DeskLook::accent);
    g.setFont (DeskLook::monospace (24.0f, true));
    g.drawText (f.master, values, juce::Justification::centredLeft);

    g.setColour (DeskLook::dim);
    g.setFont (DeskLook::monospace (11.5f));
    g.drawText (f.unit + DeskLook::utf8 (u8"  song → master"), column.removeFromTop (18), juce::Justification::centredLeft);
}

} // namespace ondrel::desk
