#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel::desk
{

/** The desk's colours and fonts, dark like the loudness plot, and the look of its controls. */
class DeskLook : public juce::LookAndFeel_V4
{
public:
    DeskLook();

    inline static const juce::Colour background { 0xff141619 };
    inline static const juce::Colour panel { 0xff1c1f23 };
    inline static const juce::Colour edge { 0xff2e3238 };
    inline static const juce::Colour text { 0xffe6e1d6 };
    inline static const juce::Colour dim { 0xff8b9097 };
    inline static const juce::Colour accent { 0xfff0a040 }; // the master, as in the plot
    inline static const juce::Colour dry { 0xff78a6d8 };    // the song as it is
    inline static const juce::Colour leveler { 0xff8cc084 };
    inline static const juce::Colour reduction { 0xffe2493a }; // the limiter's
    inline static const juce::Colour error { 0xffe86a5a };

    /** Text written in UTF-8 in the source (arrows, ellipses, quotes). */
    static juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

    /** IBM Plex Mono, compiled into the plug-in. */
    static juce::Font monospace (float height, bool semiBold = false);

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                          const juce::String& text) override;
};

} // namespace ondrel::desk
