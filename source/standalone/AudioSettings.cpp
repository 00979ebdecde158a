/*
 * Offers a choice of output device, rate and buffer size, with a hint label under it that shows
 * only while no output is open. The component listens to the device manager, and each change
 * reruns update, which rewrites the hint, shows or hides it and lays out again. The layout follows
 * the selector: when the selector resizes itself, childBoundsChanged lays out again, putting the
 * hint under the lowest visible row and sizing the whole component to fit.
 */
#include "AudioSettings.h"

#include "DeskLook.h"

namespace ondrel::desk
{

namespace
{
    /** What to do about having no audio output, or nothing while one is open. */
    juce::String outputHint (juce::AudioDeviceManager& devices)
    {
        // An open device leaves nothing to say, and the empty text makes update hide the hint.
        if (devices.getCurrentAudioDevice() != nullptr)
            return {};

        // Some type lists output devices, but none is open, so the hint asks the user to pick one.
        for (auto* type : devices.getAvailableDeviceTypes())
            if (! type->getDeviceNames (false).isEmpty())
                return "No audio output is open: choose one above to play songs. Opening, measuring and saving work without.";

        return "No audio output found: connect one (or start the sound server) and open this again. "
               "Opening, measuring and saving songs work without.";
    }
} // namespace

AudioSettings::AudioSettings (juce::AudioDeviceManager& d) : devices (d)
{
    hint.setFont (DeskLook::monospace (12.0f));
    hint.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (selector);
    addChildComponent (hint);
    // Removed again in the destructor, so the manager never calls back into a destroyed component.
    devices.addChangeListener (this);
    selector.setBounds (0, 0, width, 280); // the selector then takes the height it needs
    update();
}

AudioSettings::~AudioSettings()
{
    devices.removeChangeListener (this);
}

void AudioSettings::showDialog (juce::AudioDeviceManager& devices, juce::LookAndFeel& look)
{
    auto settings = std::make_unique<AudioSettings> (devices);
    settings->setLookAndFeel (&look);

    juce::DialogWindow::LaunchOptions options;
    // The dialog owns and deletes the component from here on; launchAsync returns at once.
    options.content.setOwned (settings.release());
    options.dialogTitle = "Audio settings";
    options.dialogBackgroundColour = DeskLook::background;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.launchAsync();
}

void AudioSettings::childBoundsChanged (juce::Component* child)
{
    if (child == &selector)
        layOut();
}

void AudioSettings::changeListenerCallback (juce::ChangeBroadcaster*)
{
    update();
}

void AudioSettings::update()
{
    hint.setText (outputHint (devices), juce::dontSendNotification);
    hint.setVisible (hint.getText().isNotEmpty());
    layOut();
}

/** The hint right under the selector's rows in use. */
void AudioSettings::layOut()
{
    auto rowsBottom = 0;

    for (auto* row : selector.getChildren())
        if (row->isVisible())
            rowsBottom = juce::jmax (rowsBottom, row->getBottom());

    // With the lowest visible row ending at 250, the hint sits at 262 and ends at 298, and the
    // component is 310 tall; a hidden hint gets height 0, which makes the component 274 tall.
    hint.setBounds (16, rowsBottom + 12, width - 32, hint.isVisible() ? 36 : 0);
    setSize (width, juce::jmax (rowsBottom, hint.getBottom()) + 12);
}

} // namespace ondrel::desk
