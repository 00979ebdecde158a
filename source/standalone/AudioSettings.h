#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

namespace ondrel::desk
{

/** "Audio settings…": the output device, its rate and buffer size (no input, no
    MIDI), with a hint under them while no output is open.
*/
class AudioSettings : public juce::Component,
                      private juce::ChangeListener
{
public:
    explicit AudioSettings (juce::AudioDeviceManager&);
    ~AudioSettings() override;

    /** Opens the settings in a dialog of their own, drawn with `look`. */
    static void showDialog (juce::AudioDeviceManager&, juce::LookAndFeel& look);

    void childBoundsChanged (juce::Component*) override;

private:
    static constexpr int width = 520;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void update();
    void layOut();

    juce::AudioDeviceManager& devices;
    // the processor takes no MIDI, and the desk plays songs, not an input
    juce::AudioDeviceSelectorComponent selector { devices, 0, 0, 1, 2, false, false, true, false };
    juce::Label hint;

    JUCE_DECLARE_NON_COPYABLE (AudioSettings)
};

} // namespace ondrel::desk
