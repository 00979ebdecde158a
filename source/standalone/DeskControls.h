#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel::desk
{

/** Leaves the keyboard with the desk, so that space always plays and pauses: the
    controls take no keyboard focus, not even when clicked.
*/
inline void leaveKeyboardToDesk (std::initializer_list<juce::Component*> controls)
{
    for (auto* control : controls)
    {
        control->setWantsKeyboardFocus (false);
        control->setMouseClickGrabsKeyboardFocus (false);
    }
}

} // namespace ondrel::desk
