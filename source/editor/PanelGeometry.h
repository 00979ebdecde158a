#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where everything sits on the front panel, in editor points (the window is
    kWidth x kHeight), and the pixel sizes of the pictures drawn there. The editor,
    the artwork tool that paints the pictures and the tests all read these.
*/
namespace ondrel::PanelGeometry
{
// The window.
constexpr int kWidth = 714;
constexpr int kHeight = 360;

// The background picture, stretched over the whole window (about 2 pixels a point).
constexpr int kBackgroundWidth = 1427;
constexpr int kBackgroundHeight = 719;

// The power switch: its well is the mouse's hit area; the paddle picture and the
// switch label fill the well less kPaddleInset on every side (307, 261, 100, 26).
inline const juce::Rectangle<float> kWell { 304.0f, 258.0f, 106.0f, 32.0f };
constexpr float kPaddleInset = 3.0f;
constexpr int kPaddleWidth = 100;
constexpr int kPaddleHeight = 26;
constexpr int kPaddlePictureWidth = 196; // scaled unevenly into the paddle area
constexpr int kPaddlePictureHeight = 92;

// The lamps: three rows at kLampX, each lamp followed by its label.
constexpr float kLampSize = 11.0f;
constexpr float kGlowSize = 31.0f; // the glow is centred on its lamp
constexpr int kLampPixelsPerPoint = 4;
constexpr int kLampPictureSize = 44;  // kLampSize points at kLampPixelsPerPoint
constexpr int kGlowPictureSize = 124; // kGlowSize points at kLampPixelsPerPoint
constexpr float kLampX = 351.5f;
constexpr float kLampCentreX = 357.5f; // as drawn: kLampX rounds to 352, plus half of 11
constexpr float kLampLabelX = 373.5f;
constexpr float kLampLabelWidth = 60.0f;
constexpr float kOnRowY = 128.0f;
constexpr float kProcRowY = 158.0f;
constexpr float kSigRowY = 176.0f;
constexpr float kLampRowTops[] { kOnRowY, kProcRowY, kSigRowY };

inline juce::Rectangle<float> lampArea (float rowY) { return { kLampX, rowY, kLampSize, kLampSize }; }
inline juce::Rectangle<float> lampLabelArea (float rowY) { return { kLampLabelX, rowY, kLampLabelWidth, kLampSize }; }

// Printed and machined parts that only the background picture carries.
constexpr float kCheekWidth = 30.0f; // wooden side cheeks
inline const juce::Rectangle<float> kNameplate { 74.0f, 22.0f, 566.0f, 38.0f };
inline const juce::Rectangle<float> kLampFrame { 337.0f, 111.0f, 86.0f, 92.0f };
constexpr float kRuleLeft = 70.0f; // the engraved rules above and below the controls
constexpr float kRuleRight = 644.0f;
constexpr float kUpperRuleY = 78.0f;
constexpr float kLowerRuleY = 314.0f;
constexpr float kLegendBaseline = 331.0f;
constexpr float kLampFrameRuleY = 148.5f; // under the ON row
} // namespace ondrel::PanelGeometry
