#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace ondrel
{

class OndrelProcessor;

/** The front panel: background, power paddle in its well and three indicator lamps,
    all painted at fixed coordinates in a 714 x 360 window.
*/
class OndrelEditor : public juce::AudioProcessorEditor,
                     private juce::Timer
{
public:
    /** Encoded bytes of the pictures and the label font the panel is made from. */
    struct Resources
    {
        struct Blob
        {
            const void* data = nullptr;
            int size = 0;
        };

        Blob background, paddle, lampOff, lampOn, lampGlow, labelFont;

        /** The pictures and the font compiled into the plug-in. */
        static Resources embedded();
    };

    explicit OndrelEditor (OndrelProcessor&);
    OndrelEditor (OndrelProcessor&, const Resources&);
    ~OndrelEditor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void timerCallback() override;

    void drawLabel (juce::Graphics&, juce::Rectangle<float> area, const juce::String& text,
                    float fontHeight, float kerningFactor, juce::Colour colour, bool lit,
                    juce::Justification justification);
    void drawLamp (juce::Graphics&, juce::Rectangle<float> lamp, float level);

    static const juce::Rectangle<float> kWell;
    static const juce::Colour kLblOn;
    static const juce::Colour kLblOff;
    static const juce::Colour kLampLbl;

private:
    friend struct OndrelEditorTestAccess;

    OndrelProcessor& processorRef;
    juce::Image bgImage;
    juce::Image paddleImage;
    juce::Image lampOffImage;
    juce::Image lampOnImage;
    juce::Image lampGlowImage;
    juce::Typeface::Ptr labelTypeface;
    bool switchPressed = false;
    bool lastOn = true;
    int sigHold = 0;
    int procHold = 0;
    float procAmountDb = 0.0f;
    float sigBrightness = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OndrelEditor)
};

} // namespace ondrel
