// Opens the built plug-in's editor in a real X11 window through IPlugView, as a Linux
// host does (IPlugFrame with IRunLoop, "X11EmbedWindowID"), takes screenshots and clicks
// the paddle with the X server's own input (xdotool).

#include "ChildProcess.h"
#include "Vst3TestHost.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace Steinberg;
using ondrel::host::HostEdit;
using ondrel::test::runChild;

namespace
{
/** Services the plug-in's file descriptors and timers on the test thread, like a host's loop. */
class RunLoop final : public Linux::IRunLoop
{
public:
    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        if (handler == nullptr)
            return kInvalidArgument;

        handlers.push_back ({ handler, fd });
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        handlers.erase (std::remove_if (handlers.begin(), handlers.end(),
                                        [handler] (const FdHandler& h) { return h.handler == handler; }),
                        handlers.end());
        return kResultTrue;
    }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval ms) override
    {
        if (handler == nullptr || ms == 0)
            return kInvalidArgument;

        timers.push_back ({ handler, std::chrono::milliseconds (ms), Clock::now() + std::chrono::milliseconds (ms) });
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        timers.erase (std::remove_if (timers.begin(), timers.end(),
                                      [handler] (const Timer& t) { return t.handler == handler; }),
                      timers.end());
        return kResultTrue;
    }

    tresult PLUGIN_API queryInterface (const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface; // reached through the frame only
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    /** Waits at most maxWait for activity and dispatches it. */
    void runOnce (std::chrono::milliseconds maxWait)
    {
        std::vector<pollfd> fds;

        for (const auto& h : handlers)
            fds.push_back ({ h.fd, POLLIN, 0 });

        auto wait = maxWait;

        for (const auto& t : timers)
            wait = std::min (wait, std::max (std::chrono::milliseconds (0),
                                             std::chrono::duration_cast<std::chrono::milliseconds> (t.due - Clock::now())));

        ::poll (fds.data(), fds.size(), static_cast<int> (wait.count()));

        // Handlers may (un)register while being called: work on a copy.
        const auto current = handlers;

        for (size_t i = 0; i < fds.size() && i < current.size(); ++i)
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                current[i].handler->onFDIsSet (current[i].fd);

        const auto now = Clock::now();

        for (auto t : std::vector<Timer> (timers))
        {
            if (t.due <= now)
            {
                for (auto& stored : timers)
                    if (stored.handler == t.handler)
                        stored.due = now + stored.interval;

                t.handler->onTimer();
            }
        }
    }

    /** Runs the loop until the condition holds or a generous limit passes. */
    bool runUntil (const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds (20))
    {
        const auto end = Clock::now() + limit;

        while (! condition())
        {
            if (Clock::now() > end)
                return false;

            runOnce (std::chrono::milliseconds (10));
        }

        return true;
    }

    bool hasHandlers() const noexcept { return ! handlers.empty(); }

private:
    using Clock = std::chrono::steady_clock;

    struct FdHandler
    {
        Linux::IEventHandler* handler;
        Linux::FileDescriptor fd;
    };
    struct Timer
    {
        Linux::ITimerHandler* handler;
        std::chrono::milliseconds interval;
        Clock::time_point due;
    };

    std::vector<FdHandler> handlers;
    std::vector<Timer> timers;
};

/** The host window around the view; hands out the run loop, as Linux hosts do. */
class PlugFrame final : public IPlugFrame
{
public:
    PlugFrame (RunLoop& loopToUse, Display* d, ::Window w) : loop (loopToUse),
                                                             display (d),
                                                             window (w) {}

    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
    {
        if (view == nullptr || newSize == nullptr)
            return kInvalidArgument;

        XResizeWindow (display, window, static_cast<unsigned> (newSize->getWidth()), static_cast<unsigned> (newSize->getHeight()));
        XFlush (display);
        return view->onSize (newSize);
    }

    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (queried, Linux::IRunLoop::iid))
        {
            *obj = static_cast<Linux::IRunLoop*> (&loop);
            return kResultOk;
        }

        if (FUnknownPrivate::iidEqual (queried, IPlugFrame::iid) || FUnknownPrivate::iidEqual (queried, FUnknown::iid))
        {
            *obj = static_cast<IPlugFrame*> (this);
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    // Owned by the test, which outlives the view.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    RunLoop& loop;
    Display* display;
    ::Window window;
};

/** RGB pixels of a window as the X server shows them. */
struct Screenshot
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;

    std::uint32_t at (int x, int y) const { return rgb[static_cast<size_t> (y * width + x)]; }

    static Screenshot of (Display* display, ::Window window, int w, int h)
    {
        Screenshot s;
        auto* image = XGetImage (display, window, 0, 0, static_cast<unsigned> (w), static_cast<unsigned> (h), AllPlanes, ZPixmap);

        if (image == nullptr)
            return s;

        s.width = w;
        s.height = h;
        s.rgb.resize (static_cast<size_t> (w * h));

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                s.rgb[static_cast<size_t> (y * w + x)] = static_cast<std::uint32_t> (XGetPixel (image, x, y)) & 0xffffffu;

        XDestroyImage (image);
        return s;
    }

    /** Pixels in the area for which the test holds. */
    int count (int x0, int y0, int w, int h, const std::function<bool (int r, int g, int b)>& test) const
    {
        int n = 0;

        for (int y = y0; y < std::min (height, y0 + h); ++y)
            for (int x = x0; x < std::min (width, x0 + w); ++x)
            {
                const auto p = at (x, y);
                n += test (static_cast<int> (p >> 16) & 0xff, static_cast<int> (p >> 8) & 0xff, static_cast<int> (p) & 0xff) ? 1 : 0;
            }

        return n;
    }
};

// The switch label: amber (0xffc76a) when lit, grey-brown (0x7a6d5a) when not.
bool isAmber (int r, int g, int b) { return r > 200 && g > 140 && g < 220 && b < 150 && r - b > 90; }
bool isGreyBrown (int r, int g, int b) { return std::abs (r - 0x7a) < 24 && std::abs (g - 0x6d) < 24 && std::abs (b - 0x5a) < 24; }

/** Like the toolkits of real hosts: X errors of the plug-in's requests are counted, not fatal.
    (JUCE leaves X error handling to the host when it runs as a plug-in.) */
std::atomic<int> xErrors { 0 };

int countXError (Display*, XErrorEvent*)
{
    ++xErrors;
    return 0;
}

/** Hosts make Xlib thread-safe and install their error handler before anything else. */
std::string bundlePathAfterXlibSetUp()
{
    XInitThreads();
    XSetErrorHandler (countXError);
    return ONDREL_VST3_BUNDLE_PATH;
}

/** The built bundle, loaded once. */
const ondrel::host::Vst3Module& plugInModule()
{
    static const ondrel::host::Vst3Module module { bundlePathAfterXlibSetUp() };
    return module;
}

constexpr int paddleX = 307, paddleY = 261, paddleW = 100, paddleH = 26;

struct EditorWindow : public ::testing::Test
{
    void SetUp() override
    {
        const auto& module = plugInModule();
        ASSERT_TRUE (module.isLoaded()) << module.getError();
        plugin = std::make_unique<ondrel::host::PluginInstance> (module);
        ASSERT_TRUE (plugin->isValid());

        for (const auto& info : plugin->getParameters())
            if (ondrel::host::toUtf8 (info.title) == "On")
                powerId = info.id;

        ASSERT_NE (powerId, Vst::kNoParamId);

        display = XOpenDisplay (nullptr);
        ASSERT_NE (display, nullptr) << "needs an X server (run under xvfb-run)";
        ASSERT_GE (DefaultDepth (display, DefaultScreen (display)), 24);
    }

    void TearDown() override
    {
        if (view != nullptr)
        {
            view->removed();
            view->setFrame (nullptr);
            view = nullptr;
        }

        plugin.reset();

        if (display != nullptr)
        {
            if (window != 0)
                XDestroyWindow (display, window);

            XCloseDisplay (display);
        }
    }

    /** Creates the editor view and attaches it to a new top-level window at (0, 0). */
    void open()
    {
        view = plugin->createView();
        ASSERT_NE (view, nullptr);
        ASSERT_EQ (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID), kResultTrue);

        ViewRect size;
        ASSERT_EQ (view->getSize (&size), kResultOk);
        width = size.getWidth();
        height = size.getHeight();

        const auto screen = DefaultScreen (display);
        window = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0, static_cast<unsigned> (width), static_cast<unsigned> (height),
                                      0, BlackPixel (display, screen), BlackPixel (display, screen));
        XMapWindow (display, window);
        XSync (display, False);

        frame = std::make_unique<PlugFrame> (loop, display, window);
        ASSERT_EQ (view->setFrame (frame.get()), kResultOk);
        ASSERT_EQ (view->attached (reinterpret_cast<void*> (window), kPlatformTypeX11EmbedWindowID), kResultTrue);
        ASSERT_TRUE (loop.hasHandlers()) << "the plug-in registered nothing with the host's run loop";
    }

    Screenshot shot()
    {
        XSync (display, False);
        return Screenshot::of (display, window, width, height);
    }

    int amberInPaddle() { return shot().count (paddleX, paddleY, paddleW, paddleH, isAmber); }
    int greyBrownInPaddle() { return shot().count (paddleX, paddleY, paddleW, paddleH, isGreyBrown); }

    /** Saves what the X server shows of the window, for a person to look at. */
    void saveScreenshot (const std::string& fileName)
    {
        XSync (display, False);
        const auto run = runChild ({ "import", "-window", std::to_string (window), fileName });
        EXPECT_TRUE (run.succeeded()) << "import: " << describe (run);
    }

    /** A real button press and release at a point of the window. */
    void click (int x, int y)
    {
        XSync (display, False);
        const auto run = runChild ({ "xdotool", "mousemove", "--sync", "--window", std::to_string (window),
                                     std::to_string (x), std::to_string (y), "click", "1" });
        ASSERT_TRUE (run.succeeded()) << "xdotool: " << describe (run);
    }

    /** Host edits for the power parameter, gathered while the loop runs until an end arrives. */
    std::vector<HostEdit> runUntilPowerGestureEnds()
    {
        std::vector<HostEdit> edits;

        loop.runUntil ([&] {
            for (const auto& e : plugin->takeHostEdits())
                if (e.kind != HostEdit::Kind::restart && e.id == powerId)
                    edits.push_back (e);

            return ! edits.empty() && edits.back().kind == HostEdit::Kind::end;
        });

        return edits;
    }

    std::unique_ptr<ondrel::host::PluginInstance> plugin;
    Vst::ParamID powerId = Vst::kNoParamId;
    Display* display = nullptr;
    ::Window window = 0;
    int width = 0, height = 0;
    RunLoop loop;
    std::unique_ptr<PlugFrame> frame;
    IPtr<IPlugView> view;
};

} // namespace

TEST_F (EditorWindow, OpensAtItsFixedSizeAndShowsThePanel)
{
    open();
    EXPECT_EQ (width, 714);
    EXPECT_EQ (height, 360);
    EXPECT_EQ (view->canResize(), kResultFalse);

    ASSERT_TRUE (loop.runUntil ([&] { return amberInPaddle() > 0; })) << "the lit \"ON\" label never appeared";

    const auto s = shot();
    const auto notBlack = [] (int r, int g, int b) { return r + g + b > 30; };
    EXPECT_GT (s.count (0, 0, width, height, notBlack), width * height / 2) << "the panel is painted";

    saveScreenshot ("editor-window.png");
}

TEST_F (EditorWindow, ClickingThePaddleTogglesThePower)
{
    ASSERT_EQ (plugin->setBusArrangements (Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo), kResultTrue);
    ASSERT_EQ (plugin->setupProcessing (48000.0, 512), kResultOk);
    ASSERT_EQ (plugin->setActive (true), kResultOk);
    ASSERT_EQ (plugin->getParamNormalized (powerId), 1.0);

    open();
    ASSERT_TRUE (loop.runUntil ([&] { return amberInPaddle() > 0; }));
    plugin->takeHostEdits();

    // Off: one gesture with the new value, the controller follows, the label goes grey-brown.
    click (paddleX + 20, paddleY + 13);
    auto edits = runUntilPowerGestureEnds();

    ASSERT_EQ (edits.size(), 3u);
    EXPECT_EQ (edits[0].kind, HostEdit::Kind::begin);
    EXPECT_EQ (edits[1].kind, HostEdit::Kind::perform);
    EXPECT_EQ (edits[1].value, 0.0);
    EXPECT_EQ (edits[2].kind, HostEdit::Kind::end);
    EXPECT_EQ (plugin->getParamNormalized (powerId), 0.0);

    ASSERT_EQ (plugin->flushParameters(), kResultOk);
    const auto state = plugin->getState();
    ASSERT_GT (state.size(), 4u);
    EXPECT_EQ (state[4], 0) << "the component's state holds the power off";

    EXPECT_TRUE (loop.runUntil ([&] { return amberInPaddle() == 0 && greyBrownInPaddle() > 0; }))
        << "the switch label did not turn to \"OFF\" unlit";
    saveScreenshot ("editor-window-off.png");

    // On again.
    click (paddleX + 80, paddleY + 5);
    edits = runUntilPowerGestureEnds();
    ASSERT_EQ (edits.size(), 3u);
    EXPECT_EQ (edits[1].value, 1.0);
    EXPECT_EQ (plugin->getParamNormalized (powerId), 1.0);
    EXPECT_TRUE (loop.runUntil ([&] { return amberInPaddle() > 0; }));

    // A click beside the well changes nothing: the next gesture is that of the click after it.
    click (paddleX - 10, paddleY + 13);
    click (paddleX + 50, paddleY + 13);
    edits = runUntilPowerGestureEnds();
    ASSERT_EQ (edits.size(), 3u);
    EXPECT_EQ (edits[1].value, 0.0);

    ASSERT_EQ (plugin->setActive (false), kResultOk);
}
