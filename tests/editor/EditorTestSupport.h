#pragma once

#include "OndrelProcessor.h"
#include "editor/OndrelEditor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace ondrel
{
/** Reads the editor's lamp state and pictures for the tests. */
struct OndrelEditorTestAccess
{
    static int sigHold (const OndrelEditor& e) { return e.sigHold; }
    static int procHold (const OndrelEditor& e) { return e.procHold; }
    static float sigBrightness (const OndrelEditor& e) { return e.sigBrightness; }
    static float procAmountDb (const OndrelEditor& e) { return e.procAmountDb; }
    static bool switchPressed (const OndrelEditor& e) { return e.switchPressed; }
    static const juce::Image& lampOnImage (const OndrelEditor& e) { return e.lampOnImage; }
    static const juce::Image& lampGlowImage (const OndrelEditor& e) { return e.lampGlowImage; }
    static bool hasLabelTypeface (const OndrelEditor& e) { return e.labelTypeface != nullptr; }
};
} // namespace ondrel

namespace editortest
{
using Access = ondrel::OndrelEditorTestAccess;
using ondrel::OndrelEditor;
using ondrel::OndrelProcessor;

/** Plain-coloured pictures of the real pixel sizes, so that every drawn layer can be
    told apart by its colour whatever the shipped artwork looks like.
*/
struct TestArt
{
    static constexpr juce::uint32 bgTopLeft = 0xff203040, bgTopRight = 0xff402030,
                                  bgBottomLeft = 0xff304020, bgBottomRight = 0xff505050;
    static constexpr juce::uint32 paddle = 0xffa000a0;
    static constexpr juce::uint32 lampOff = 0xff101060;
    static constexpr juce::uint32 lampOnRed = 0xffff0000;
    static constexpr juce::uint32 glowRed = 0xffc00000;

    /** The same pictures every call (the image cache keys them by address). */
    static const TestArt& get();

    /** The test pictures with the embedded label font. */
    OndrelEditor::Resources resources() const;

    juce::MemoryBlock bgPng, paddlePng, lampOffPng, lampOnPng, lampGlowPng;
};

/** Bytes that decode to nothing. */
OndrelEditor::Resources::Blob brokenBlob();

/** Paints the whole editor into a new picture, scaled up by the given factor. */
juce::Image render (OndrelEditor&, int scale = 1);

/** Number of pixels in the area (editor coordinates times scale) that satisfy the test. */
int countPixels (const juce::Image&, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>&);

bool near (juce::Colour a, juce::Colour b, int tolerance = 3);
bool isBlack (juce::Colour c);

/** Counts whole-editor repaint requests through the component's cached-image hook. */
struct RepaintCounter : public juce::CachedComponentImage
{
    explicit RepaintCounter (int& counter) : count (counter) {}
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++count;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++count;
        return true;
    }
    void releaseResources() override {}

    int& count;
};

/** Makes a mouse event at the given position in editor coordinates. */
juce::MouseEvent mouseAt (OndrelEditor&, juce::Point<float> position);
} // namespace editortest
