/*
 * Hosts the desk in a fixed-size window. The window's top-left corner is stored in the settings as
 * two space-separated numbers when the window closes, and read back when it opens. The title
 * follows the loaded song through the desk's callback. Whenever the desk changes size, the window
 * is pushed back inside the screen it is on.
 */
#include "MainWindow.h"

namespace ondrel::desk
{

namespace
{
    const auto positionKey = "windowPosition";
}

MainWindow::MainWindow (OndrelProcessor& processor, juce::AudioDeviceManager& devices, juce::PropertiesFile* s)
    : juce::DocumentWindow (JucePlugin_Name, DeskLook::background,
                            juce::DocumentWindow::closeButton | juce::DocumentWindow::minimiseButton),
      settings (s),
      desk (processor, devices, s)
{
    setUsingNativeTitleBar (true);
    setResizable (false, false);
    // Passing true sizes the window to fit the desk. The desk is a member, so the window must not
    // own or delete it.
    setContentNonOwned (&desk, true);
    desk.onSongChanged = [this] { setName (desk.getSong().getFileName() + " - " + JucePlugin_Name); };
    restorePosition();
    setVisible (true);
    desk.grabKeyboardFocus();
}

MainWindow::~MainWindow()
{
    // Detaches the desk before it is destroyed as a member.
    clearContentComponent();
}

void MainWindow::closeButtonPressed()
{
    rememberPosition();
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

void MainWindow::restorePosition()
{
    const auto saved = settings != nullptr ? settings->getValue (positionKey) : juce::String();
    // A missing or malformed setting does not split into exactly two tokens, so it falls through
    // to centring. For example, "120 80" places the corner at (120, 80).
    const auto numbers = juce::StringArray::fromTokens (saved, " ", {});
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();

    if (numbers.size() == 2 && display != nullptr)
    {
        const juce::Point<int> topLeft (numbers[0].getIntValue(), numbers[1].getIntValue());

        // only where the title bar would still be on a screen today
        if (juce::Desktop::getInstance().getDisplays().getDisplayForPoint (topLeft + juce::Point<int> (40, 10)) != nullptr)
        {
            setTopLeftPosition (topLeft);
            return;
        }
    }

    // Centres the window at the size the desk gave it.
    centreWithSize (getWidth(), getHeight());
}

void MainWindow::rememberPosition()
{
    if (settings != nullptr)
        settings->setValue (positionKey, juce::String (getX()) + " " + juce::String (getY()));
}

void MainWindow::childBoundsChanged (juce::Component* child)
{
    juce::DocumentWindow::childBoundsChanged (child);
    keepOnScreen();
}

void MainWindow::keepOnScreen()
{
    // the window widens when a report appears: move it back inside its screen
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getBounds());

    if (display == nullptr || display->userArea.contains (getBounds()))
        return;

    const auto area = display->userArea;
    // The window is clamped on each axis. For example, with an area 1920 wide and a window 800
    // wide at x 1500, jmin gives 1120 and jmax keeps 1120. jmax is applied last, so a window wider
    // than the area is aligned to the area's left edge.
    setTopLeftPosition (juce::jmax (area.getX(), juce::jmin (getX(), area.getRight() - getWidth())),
                        juce::jmax (area.getY(), juce::jmin (getY(), area.getBottom() - getHeight())));
}

} // namespace ondrel::desk
