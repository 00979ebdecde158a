/*
 * Gives the desk its dark look. The constructor starts from the framework's dark scheme and then
 * sets its own palette for the widgets the desk uses. Every font resolves to one of two embedded
 * monospace typefaces, which are created once on first use and shared by monospace and
 * getTypefaceForFont. Button backgrounds and progress bars are drawn as rounded rectangles in the
 * same palette.
 */
#include "DeskLook.h"

#include "OndrelData.h"

namespace ondrel::desk
{

DeskLook::DeskLook()
{
    // The scheme comes first, because the setColour calls after it replace its entries.
    setColourScheme (getDarkColourScheme());
    setColour (juce::ResizableWindow::backgroundColourId, background);
    setColour (juce::DocumentWindow::backgroundColourId, background);
    setColour (juce::TextButton::buttonColourId, panel);
    setColour (juce::TextButton::buttonOnColourId, accent.withAlpha (0.25f));
    setColour (juce::TextButton::textColourOffId, text);
    setColour (juce::TextButton::textColourOnId, text);
    setColour (juce::Label::textColourId, text);
    setColour (juce::ToggleButton::textColourId, text);
    setColour (juce::ToggleButton::tickColourId, accent);
    setColour (juce::ToggleButton::tickDisabledColourId, dim);
    setColour (juce::Slider::trackColourId, accent);
    setColour (juce::Slider::backgroundColourId, edge);
    setColour (juce::Slider::thumbColourId, text);
    setColour (juce::ProgressBar::foregroundColourId, accent);
    setColour (juce::ProgressBar::backgroundColourId, panel);
    setColour (juce::AlertWindow::backgroundColourId, panel);
    setColour (juce::AlertWindow::textColourId, text);
    setColour (juce::ComboBox::backgroundColourId, panel);
    setColour (juce::PopupMenu::backgroundColourId, panel);
}

namespace
{
    juce::Typeface::Ptr plexMono (bool semiBold)
    {
        // These are function-local statics: the first call builds both faces, whichever one it
        // asks for, and every later call returns the same ones.
        static const auto regular = juce::Typeface::createSystemTypefaceFor (OndrelData::IBMPlexMonoRegular_ttf,
                                                                             OndrelData::IBMPlexMonoRegular_ttfSize);
        static const auto bold = juce::Typeface::createSystemTypefaceFor (OndrelData::IBMPlexMonoSemiBold_ttf,
                                                                          OndrelData::IBMPlexMonoSemiBold_ttfSize);
        return semiBold ? bold : regular;
    }
} // namespace

juce::Font DeskLook::monospace (float height, bool semiBold)
{
    return juce::Font (plexMono (semiBold)).withHeight (height);
}

// Whatever font is asked for maps to the embedded pair: bold, or a style name containing
// "semibold", picks the semi-bold face, and anything else picks the regular one.
juce::Typeface::Ptr DeskLook::getTypefaceForFont (const juce::Font& font)
{
    // every text on the desk in the panel's typeface
    return plexMono (font.isBold() || font.getTypefaceStyle().containsIgnoreCase ("semibold"));
}

juce::Font DeskLook::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The text is half the button's height, capped at 14: a 24-pixel button gets 12, and a
    // 40-pixel one gets 14.
    return monospace (juce::jmin (14.0f, static_cast<float> (buttonHeight) * 0.5f), true);
}

juce::Font DeskLook::getLabelFont (juce::Label& label)
{
    // Returns the font each label was given, unchanged, instead of a font chosen by the look.
    return label.getFont();
}

void DeskLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& colour,
                                     bool highlighted, bool down)
{
    auto bounds = button.getLocalBounds().toFloat().reduced (0.5f);
    // A toggled-on button fills with the on colour in place of the colour passed in. Then, in this
    // order of priority, a disabled button halves its alpha, a pressed one brightens by 0.2 and a
    // hovered one by 0.1.
    auto fill = button.getToggleState() ? findColour (juce::TextButton::buttonOnColourId) : colour;

    if (! button.isEnabled())
        fill = fill.withMultipliedAlpha (0.5f);
    else if (down)
        fill = fill.brighter (0.2f);
    else if (highlighted)
        fill = fill.brighter (0.1f);

    g.setColour (fill);
    g.fillRoundedRectangle (bounds, 4.0f);
    // The edge turns to the accent only for an enabled button under the mouse.
    g.setColour (button.isEnabled() && highlighted ? accent.withAlpha (0.7f) : edge.brighter (0.2f));
    g.drawRoundedRectangle (bounds, 4.0f, 1.0f);
}

void DeskLook::drawProgressBar (juce::Graphics& g, juce::ProgressBar&, int width, int height, double progress,
                                const juce::String& label)
{
    const auto bounds = juce::Rectangle<float> (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height));
    g.setColour (panel);
    g.fillRoundedRectangle (bounds, 3.0f);

    // Progress outside (0, 1] draws no fill; 0.4 on a 200-pixel bar fills 80 pixels.
    if (progress > 0.0 && progress <= 1.0)
    {
        g.setColour (accent.withAlpha (0.55f));
        g.fillRoundedRectangle (bounds.withWidth (bounds.getWidth() * static_cast<float> (progress)), 3.0f);
    }

    g.setColour (edge.brighter (0.2f));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 3.0f, 1.0f);

    if (label.isNotEmpty())
    {
        g.setColour (text);
        g.setFont (monospace (12.0f));
        // The label is inset 8 pixels on each side and is cut short with an ellipsis when it does
        // not fit.
        g.drawText (label, bounds.reduced (8.0f, 0.0f), juce::Justification::centredLeft, true);
    }
}

} // namespace ondrel::desk
