/*
 * Draws the panel: background, the power paddle with its ON or OFF label, and three lamps with
 * labels. It turns the processor's atomics into lamp states on a 20 Hz timer, which drains the
 * flags and peaks with exchange. A lamp stays lit for three ticks after its last flag, its
 * brightness decays by 0.75 per tick, and the panel repaints only when what is shown changes.
 * Images and the label font come from a Resources bundle, and paint skips any that failed to load.
 * Pressing and releasing inside the well toggles the power parameter as one host gesture.
 */
#include "OndrelEditor.h"

#include "../OndrelProcessor.h"
#include "../engine/Maths.h"
#include "OndrelData.h"
#include "PanelGeometry.h"

#if JUCE_LINUX || JUCE_BSD
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

#include <cmath>

namespace ondrel
{

const juce::Rectangle<float> OndrelEditor::kWell = PanelGeometry::kWell;
const juce::Colour OndrelEditor::kLblOn { 0xffffc76a };
const juce::Colour OndrelEditor::kLblOff { 0xff7a6d5a };
const juce::Colour OndrelEditor::kLampLbl { 0xff7be08a };

namespace
{
    /** Turns the hue of every visible pixel; fully transparent pixels stay as they are. */
    juce::Image recolourLamp (const juce::Image& source, float hueRotation)
    {
        // An invalid source yields an empty image, which drawLamp then skips.
        if (! source.isValid())
            return {};

        // Copies the source into a new ARGB image that starts transparent, so pixels can be read
        // and rewritten whatever the source's format.
        juce::Image result (juce::Image::ARGB, source.getWidth(), source.getHeight(), true);

        {
            juce::Graphics g (result);
            g.drawImageAt (source, 0, 0, false);
        }

        juce::Image::BitmapData pixels (result, juce::Image::BitmapData::readWrite);

        for (int y = 0; y < pixels.height; ++y)
        {
            for (int x = 0; x < pixels.width; ++x)
            {
                const auto colour = pixels.getPixelColour (x, y);

                // Skipping fully transparent pixels leaves the picture's outline exactly as drawn.
                if (colour.getAlpha() == 0)
                    continue;

                pixels.setPixelColour (x, y, colour.withRotatedHue (hueRotation));
            }
        }

        return result;
    }

    /** JUCE 7 on Linux hands font data straight to FreeType and dereferences the face
    without checking it, so data that FreeType cannot open is refused here first.
*/
    bool canOpenFont (const void* data, int size)
    {
        // Opens and closes a throwaway FreeType library and face purely as a test. Other platforms
        // accept any non-empty data.
        if (data == nullptr || size <= 0)
            return false;

#if JUCE_LINUX || JUCE_BSD
        FT_Library library = nullptr;

        if (FT_Init_FreeType (&library) != 0)
            return false;

        FT_Face face = nullptr;
        const auto opened = FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data),
                                                static_cast<FT_Long> (size), 0, &face)
                         == 0;

        if (opened)
            FT_Done_Face (face);

        FT_Done_FreeType (library);
        return opened;
#else
        return true;
#endif
    }

    /** The label typeface from font data, or null when the data holds no usable font. */
    juce::Typeface::Ptr loadLabelTypeface (const OndrelEditor::Resources::Blob& font)
    {
        if (! canOpenFont (font.data, font.size))
            return nullptr;

        auto typeface = juce::Typeface::createSystemTypefaceFor (font.data, static_cast<size_t> (font.size));

        // A typeface that loads with an empty name is treated as unusable, and the fallback font
        // is used instead.
        if (typeface != nullptr && typeface->getName().isEmpty())
            return nullptr;

        return typeface;
    }

    /** The label font: the given typeface, or the platform's monospaced face in bold when
    there is none, at the given height and extra kerning. (JUCE 7 builds it through
    juce::Font's own constructors.)
*/
    juce::Font makeLabelFont (const juce::Typeface::Ptr& typeface, float height, float kerningFactor)
    {
        auto font = typeface != nullptr ? juce::Font (typeface)
                                        : juce::Font (juce::Font::getDefaultMonospacedFontName(), height, juce::Font::bold);
        // Height and kerning are applied after construction, so both branches end up identical in
        // size.
        font.setHeight (height);
        font.setExtraKerningFactor (kerningFactor);
        return font;
    }

    juce::Image imageFrom (const OndrelEditor::Resources::Blob& blob)
    {
        // An empty blob gives an invalid image; ImageCache reuses an image already decoded from
        // the same data.
        if (blob.data == nullptr || blob.size <= 0)
            return {};

        return juce::ImageCache::getFromMemory (blob.data, blob.size);
    }

    constexpr float kHueTurn = 0.34f; // of the hue circle, lit lamp and glow pictures
    constexpr float kDecay = 0.75f;   // per tick, PROC amount and SIG brightness
    // Three ticks at 20 Hz keep a lamp lit for 150 ms after its last flag.
    constexpr int kHoldTicks = 3;
    constexpr int kTimerHz = 20;
    // Levels are compared in 32 steps: 0.5 gives step 16 and 0.52 gives 17, but 0.51 also gives
    // 16, so that change repaints nothing.
    constexpr int kLevelSteps = 32; // lamp level changes smaller than 1/32 repaint nothing

    // A lit PROC or SIG lamp shows kLampFloor + kLampSpan x (its amount over its range).
    constexpr float kLampFloor = 0.3f;
    constexpr float kLampSpan = 0.7f;
    constexpr float kProcFullDb = 3.0f;  // processing amount at full level
    constexpr float kSigRangeDb = 24.0f; // above OndrelProcessor::signalThresholdDb

    constexpr float kSwitchFontHeight = 10.0f;
    constexpr float kSwitchKerning = 0.06f;
    constexpr float kLampFontHeight = 8.0f;
    constexpr float kLampKerning = 0.14f;
    constexpr float kLabelGlowAlpha = 0.7f;
    constexpr int kLabelGlowRadius = 6;

    // The floor means a lit lamp never shows below 0.3. For example, 1.5 dB gives 0.3 + 0.7 × 0.5
    // = 0.65, and 3 dB or more gives 1.0.
    float procLevelOf (float amountDb)
    {
        return kLampFloor + kLampSpan * juce::jlimit (0.0f, 1.0f, amountDb / kProcFullDb);
    }

    struct LampRow
    {
        juce::Rectangle<float> lamp;
        juce::Rectangle<float> label;
        const char* text;
    };

    // The rows are built at static initialisation from the panel geometry.
    const LampRow kOnRow { PanelGeometry::lampArea (PanelGeometry::kOnRowY), PanelGeometry::lampLabelArea (PanelGeometry::kOnRowY), "ON" };
    const LampRow kProcRow { PanelGeometry::lampArea (PanelGeometry::kProcRowY), PanelGeometry::lampLabelArea (PanelGeometry::kProcRowY), "PROC" };
    const LampRow kSigRow { PanelGeometry::lampArea (PanelGeometry::kSigRowY), PanelGeometry::lampLabelArea (PanelGeometry::kSigRowY), "SIG" };
} // namespace

// Points each resource at data embedded in the binary.
OndrelEditor::Resources OndrelEditor::Resources::embedded()
{
    Resources r;
    r.background = { OndrelData::ondrelbg1427x719_png, OndrelData::ondrelbg1427x719_pngSize };
    r.paddle = { OndrelData::paddlesimplenron49x23_png, OndrelData::paddlesimplenron49x23_pngSize };
    r.lampOff = { OndrelData::lampoff11_png, OndrelData::lampoff11_pngSize };
    r.lampOn = { OndrelData::lampon11_png, OndrelData::lampon11_pngSize };
    r.lampGlow = { OndrelData::lampglow31_png, OndrelData::lampglow31_pngSize };
    r.labelFont = { OndrelData::IBMPlexMonoSemiBold_ttf, OndrelData::IBMPlexMonoSemiBold_ttfSize };
    return r;
}

OndrelEditor::OndrelEditor (OndrelProcessor& p)
    : OndrelEditor (p, Resources::embedded())
{
}

OndrelEditor::OndrelEditor (OndrelProcessor& p, const Resources& resources)
    : juce::AudioProcessorEditor (p),
      processorRef (p)
{
    bgImage = imageFrom (resources.background);
    paddleImage = imageFrom (resources.paddle);
    lampOffImage = imageFrom (resources.lampOff);

    {
        const auto lampOnSource = imageFrom (resources.lampOn);
        const auto lampGlowSource = imageFrom (resources.lampGlow);
        // The lit and glow pictures are hue-turned once at construction; the off picture keeps its
        // own colours.
        lampOnImage = recolourLamp (lampOnSource, kHueTurn);
        lampGlowImage = recolourLamp (lampGlowSource, kHueTurn);
    }

    labelTypeface = loadLabelTypeface (resources.labelFont);

    setOpaque (true);
    setSize (PanelGeometry::kWidth, PanelGeometry::kHeight);
    startTimerHz (kTimerHz);
}

OndrelEditor::~OndrelEditor()
{
    // Stops the timer first, so no tick runs while the editor is being destroyed.
    stopTimer();
}

//==============================================================================
void OndrelEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);

    if (bgImage.isValid())
        g.drawImage (bgImage, { 0.0f, 0.0f, static_cast<float> (PanelGeometry::kWidth), static_cast<float> (PanelGeometry::kHeight) },
                     juce::RectanglePlacement::stretchToFit, false);

    // Paint reads the power parameter live, while the lamp levels come from the state the last
    // timer tick stored.
    const auto on = processorRef.powerParam->get();
    const auto paddleArea = kWell.reduced (PanelGeometry::kPaddleInset);

    if (paddleImage.isValid())
        g.drawImage (paddleImage,
                     juce::roundToInt (paddleArea.getX()), juce::roundToInt (paddleArea.getY()),
                     juce::roundToInt (paddleArea.getWidth()), juce::roundToInt (paddleArea.getHeight()),
                     0, 0, paddleImage.getWidth(), paddleImage.getHeight(), false);

    // While pressed, the switch label lights even when power is off.
    const auto switchLit = on || switchPressed;
    drawLabel (g, paddleArea, on ? "ON" : "OFF", kSwitchFontHeight, kSwitchKerning,
               switchLit ? kLblOn : kLblOff, switchLit, juce::Justification::centred);

    const auto onLevel = on ? 1.0f : 0.0f;
    // PROC and SIG stay dark while power is off, whatever their hold counts are.
    const auto procLevel = (on && procHold > 0) ? procLevelOf (procAmountDb) : 0.0f;
    const auto sigLevel = (on && sigHold > 0) ? sigBrightness : 0.0f;

    for (const auto& [row, level] : { std::make_pair (kOnRow, onLevel),
                                      std::make_pair (kProcRow, procLevel),
                                      std::make_pair (kSigRow, sigLevel) })
    {
        drawLamp (g, row.lamp, level);
        // The label colour runs from the off colour to the lamp colour by level, and the glow
        // appears only when the level is above zero.
        drawLabel (g, row.label, row.text, kLampFontHeight, kLampKerning,
                   kLblOff.interpolatedWith (kLampLbl, level), level > 0.0f,
                   juce::Justification::centredLeft);
    }
}

void OndrelEditor::drawLabel (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text,
                              float fontHeight, float kerningFactor, juce::Colour colour, bool lit,
                              juce::Justification justification)
{
    const auto font = makeLabelFont (labelTypeface, fontHeight, kerningFactor);

    juce::GlyphArrangement glyphs;
    // Lays the text out on one line, with no horizontal squashing.
    glyphs.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          justification, 1, 1.0f);

    if (lit)
    {
        juce::Path outline;
        glyphs.createPath (outline);
        // The glow is a blurred shadow of the glyph outline with no offset, drawn under the text.
        juce::DropShadow (colour.withAlpha (kLabelGlowAlpha), kLabelGlowRadius, {}).drawForPath (g, outline);
    }

    g.setColour (colour);
    glyphs.draw (g);
}

void OndrelEditor::drawLamp (juce::Graphics& g, juce::Rectangle<float> lamp, float level)
{
    const auto x = juce::roundToInt (lamp.getX());
    const auto y = juce::roundToInt (lamp.getY());
    const auto w = juce::roundToInt (lamp.getWidth());
    const auto h = juce::roundToInt (lamp.getHeight());

    if (lampOffImage.isValid())
        g.drawImage (lampOffImage, x, y, w, h, 0, 0, lampOffImage.getWidth(), lampOffImage.getHeight(), false);

    if (level <= 0.0f)
        return;

    // The opacity covers both the glow and the lit picture, so they fade in over the off picture
    // already drawn at full strength.
    g.setOpacity (juce::jlimit (0.0f, 1.0f, level));

    if (lampGlowImage.isValid())
    {
        constexpr auto glowSize = static_cast<int> (PanelGeometry::kGlowSize);
        // Centres the glow on the lamp: a lamp at x 100, 11 wide, with a 31-pixel glow, places the
        // glow at 100 + 5.5 − 15.5 = 90.
        const auto glowX = juce::roundToInt (lamp.getX() + lamp.getWidth() * 0.5f - PanelGeometry::kGlowSize * 0.5f);
        const auto glowY = juce::roundToInt (lamp.getY() + lamp.getHeight() * 0.5f - PanelGeometry::kGlowSize * 0.5f);
        g.drawImage (lampGlowImage, glowX, glowY, glowSize, glowSize,
                     0, 0, lampGlowImage.getWidth(), lampGlowImage.getHeight(), false);
    }

    if (lampOnImage.isValid())
        g.drawImage (lampOnImage, x, y, w, h, 0, 0, lampOnImage.getWidth(), lampOnImage.getHeight(), false);

    // Restores full opacity so later drawing is not faded.
    g.setOpacity (1.0f);
}

//==============================================================================
void OndrelEditor::timerCallback()
{
    auto& p = processorRef;

    // The exchange clears each flag, so every publication is seen once. A fresh flag refills the
    // hold to 3; otherwise it counts down and stops at 0.
    const auto newSigHold = p.sigFlag.exchange (false) ? kHoldTicks : juce::jmax (0, sigHold - 1);
    const auto newProcHold = p.procFlag.exchange (false) ? kHoldTicks : juce::jmax (0, procHold - 1);
    const auto on = p.powerParam->get();

    const auto freshAmount = p.procPeak.exchange (0.0f);
    // The amount decays unless a larger fresh peak arrives: 2 dB falls to 1.5, then 1.125. It
    // resets to zero when power is off or the hold has run out.
    const auto newProcAmount = (on && newProcHold != 0) ? juce::jmax (procAmountDb * kDecay, freshAmount) : 0.0f;

    const auto freshPeak = p.sigPeak.exchange (0.0f);
    auto freshSigLevel = 0.0f;

    if (freshPeak > 0.0f)
    {
        // A peak of 0.25 is about -12.04 dB, and (-12.04 + 30) / 24 ≈ 0.748 gives a level of about
        // 0.82. Peaks at or below -30 dB leave the fresh level at zero.
        const auto peakDb = 20.0f * maths::log10 (freshPeak);

        constexpr auto threshold = OndrelProcessor::signalThresholdDb;

        if (peakDb > threshold)
            freshSigLevel = kLampFloor + kLampSpan * juce::jlimit (0.0f, 1.0f, (peakDb - threshold) / kSigRangeDb);
    }

    const auto newSigLevel = (on && newSigHold != 0) ? juce::jmax (sigBrightness * kDecay, freshSigLevel) : 0.0f;

    const auto steps = [] (float level) { return juce::roundToInt (static_cast<float> (kLevelSteps) * level); };

    // A repaint is needed only if power, a lamp's lit state or a quantised level has changed.
    const auto needsRepaint = on != lastOn
                           || (newSigHold != 0) != (sigHold > 0)
                           || (newProcHold != 0) != (procHold > 0)
                           || steps (procLevelOf (newProcAmount)) != steps (procLevelOf (procAmountDb))
                           || steps (newSigLevel) != steps (sigBrightness);

    // The new state is stored after the comparison, so the next tick compares against what was
    // just decided.
    lastOn = on;
    sigHold = newSigHold;
    procHold = newProcHold;
    procAmountDb = newProcAmount;
    sigBrightness = newSigLevel;

    if (needsRepaint)
        repaint();
}

void OndrelEditor::mouseDown (const juce::MouseEvent& e)
{
    // Only a press inside the well arms the switch.
    if (kWell.contains (e.position))
    {
        switchPressed = true;
        repaint();
    }
}

void OndrelEditor::mouseUp (const juce::MouseEvent& e)
{
    // Power toggles only when a press inside the well is also released inside it; releasing
    // elsewhere just disarms the switch. The change-gesture calls around the toggle let the host
    // record it as one change.
    if (switchPressed && kWell.contains (e.position))
    {
        auto& power = *processorRef.powerParam;
        power.beginChangeGesture();
        power = ! power.get();
        power.endChangeGesture();
    }

    switchPressed = false;
    repaint();
}

} // namespace ondrel
