// Interface IDs of the editor view interfaces, which the SDK's own IID sources
// leave to the view implementation.

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>

namespace Steinberg
{
DEF_CLASS_IID (IPlugView)
DEF_CLASS_IID (IPlugFrame)
DEF_CLASS_IID (IPlugViewContentScaleSupport)

#if SMTG_OS_LINUX
namespace Linux
{
    DEF_CLASS_IID (IEventHandler)
    DEF_CLASS_IID (ITimerHandler)
    DEF_CLASS_IID (IRunLoop)
} // namespace Linux
#endif
} // namespace Steinberg
