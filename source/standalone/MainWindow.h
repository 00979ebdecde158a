#pragma once

#include "DeskView.h"

namespace ondrel::desk
{

/** The app's one window: the desk, placed where the user left it last time. */
class MainWindow : public juce::DocumentWindow
{
public:
    MainWindow (OndrelProcessor&, juce::AudioDeviceManager&, juce::PropertiesFile* settings);
    ~MainWindow() override;

    DeskView& getDesk() noexcept { return desk; }

    void closeButtonPressed() override;
    void childBoundsChanged (juce::Component*) override;

private:
    void restorePosition();
    void rememberPosition();
    void keepOnScreen();

    juce::PropertiesFile* settings;
    DeskView desk;

    JUCE_DECLARE_NON_COPYABLE (MainWindow)
};

} // namespace ondrel::desk
