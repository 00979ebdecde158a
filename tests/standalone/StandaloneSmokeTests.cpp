// The built standalone app run as a user runs it, on a machine without audio devices:
// it must start, show the front panel and quit when its window is closed.

#include "OndrelProcessor.h"
#include "editor/OndrelEditor.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace
{

using Clock = std::chrono::steady_clock;
const juce::String appName = "Zelvarin Ondrel 4.1";

/** The app built here, or the program that ONDREL_STANDALONE_APP names (the Windows
    build's test starts the Windows app under Wine that way). */
std::string programPath()
{
    const auto* other = std::getenv ("ONDREL_STANDALONE_APP");
    return other != nullptr ? other : ONDREL_STANDALONE_PATH;
}

/** The app as a child process with its own home folder and an ALSA configuration
    without devices; killed if still running when the test ends. */
class App
{
public:
    explicit App (const juce::File& home)
    {
        const auto alsaConfig = home.getChildFile ("asound.conf");
        alsaConfig.replaceWithText ({});
        log = home.getChildFile ("app.log");

        std::vector<std::string> variables;

        for (auto** v = environ; *v != nullptr; ++v)
            if (! juce::String (*v).startsWith ("HOME=") && ! juce::String (*v).startsWith ("XDG_CONFIG_HOME=")
                && ! juce::String (*v).startsWith ("ALSA_CONFIG_PATH="))
                variables.emplace_back (*v);

        variables.push_back ("HOME=" + home.getFullPathName().toStdString());
        variables.push_back ("XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName().toStdString());
        variables.push_back ("ALSA_CONFIG_PATH=" + alsaConfig.getFullPathName().toStdString());

        std::vector<char*> env;

        for (auto& v : variables)
            env.push_back (v.data());

        env.push_back (nullptr);

        std::string program (programPath());
        char* argv[] = { program.data(), nullptr };

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);

        if (posix_spawn (&pid, program.c_str(), &actions, nullptr, argv, env.data()) != 0)
            pid = -1;

        posix_spawn_file_actions_destroy (&actions);
    }

    ~App()
    {
        if (isRunning())
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    }

    bool started() const noexcept { return pid > 0; }

    bool isRunning()
    {
        if (pid <= 0 || exited)
            return false;

        if (::waitpid (pid, &status, WNOHANG) == pid)
            exited = true;

        return ! exited;
    }

    /** Waits for the exit; false when it does not come within the limit. */
    bool waitForExit (std::chrono::seconds limit)
    {
        const auto end = Clock::now() + limit;

        while (isRunning())
        {
            if (Clock::now() > end)
                return false;

            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }

        return true;
    }

    int getStatus() const noexcept { return status; }
    juce::String getLog() const { return log.loadFileAsString(); }

private:
    pid_t pid = -1;
    int status = 0;
    bool exited = false;
    juce::File log;
};

/** The app's top-level window, once it is mapped. */
Window findAppWindow (Display* display)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;

    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return 0;

    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        XTextProperty name {};
        XWindowAttributes attributes;

        if (XGetWMName (display, children[i], &name) != 0 && name.value != nullptr)
        {
            const auto title = juce::String::fromUTF8 (reinterpret_cast<const char*> (name.value), static_cast<int> (name.nitems));

            if (title == appName && XGetWindowAttributes (display, children[i], &attributes) != 0
                && attributes.map_state == IsViewable)
                found = children[i];

            XFree (name.value);
        }
    }

    XFree (children);
    return found;
}

void closeWindow (Display* display, Window window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long> (XInternAtom (display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, False, NoEventMask, &event);
    XFlush (display);
}

/** A screenshot of the window, taken with ImageMagick as a user would. */
juce::Image screenshot (Window window, const juce::File& file)
{
    const auto command = "import -window " + juce::String (static_cast<juce::int64> (window)) + " \"" + file.getFullPathName() + "\"";

    if (std::system (command.toRawUTF8()) != 0)
        return {};

    return juce::ImageFileFormat::loadFrom (file);
}

/** The panel as the editor paints itself in this process, power on, lamps dark. */
juce::Image panelPaintedHere()
{
    OndrelProcessor processor;
    OndrelEditor editor (processor);
    juce::Image image (juce::Image::RGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g (image);
    editor.paintEntireComponent (g, true);
    return image;
}

/** The share of pixels of the area at (x, y) that differ from the reference by more than a little. */
double differingShare (const juce::Image& picture, int x, int y, const juce::Image& reference)
{
    auto differing = 0;

    for (auto row = 0; row < reference.getHeight(); ++row)
    {
        for (auto column = 0; column < reference.getWidth(); ++column)
        {
            const auto a = picture.getPixelAt (x + column, y + row);
            const auto b = reference.getPixelAt (column, row);
            const auto distance = std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                              std::abs (a.getBlue() - b.getBlue()) });

            if (distance > 16)
                ++differing;
        }
    }

    return differing / static_cast<double> (reference.getWidth() * reference.getHeight());
}

} // namespace

TEST (Standalone, StartsWithoutAudioDevicesShowsThePanelAndQuitsWhenClosed)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto home = juce::File::createTempFile ("ondrel-standalone");
    ASSERT_TRUE (home.createDirectory());
    const juce::ScopeGuard removeHome { [&] { home.deleteRecursively(); } };

    Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr) << "no X display (run under xvfb-run)";
    const juce::ScopeGuard closeDisplay { [&] { XCloseDisplay (display); } };

    // A desktop's window manager has made these atoms long before any app starts; the
    // framework only looks them up, so on a bare X server they must exist first.
    XInternAtom (display, "WM_PROTOCOLS", False);
    XInternAtom (display, "WM_DELETE_WINDOW", False);
    XSync (display, False);

    App app (home);
    ASSERT_TRUE (app.started());

    Window window = 0;
    const auto deadline = Clock::now() + std::chrono::seconds (30);

    while (window == 0 && app.isRunning() && Clock::now() < deadline)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        window = findAppWindow (display);
    }

    ASSERT_NE (window, 0u) << "no window appeared; the app said:\n"
                           << app.getLog();

    // The panel fills the bottom of the window inside its one-pixel frame, below the
    // title bar and the notice about the muted input.
    const auto panel = panelPaintedHere();
    ASSERT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 714, 360));

    XWindowAttributes attributes;
    ASSERT_NE (XGetWindowAttributes (display, window, &attributes), 0);
    ASSERT_EQ (attributes.width, 714 + 2);
    ASSERT_GT (attributes.height, 360);

    auto share = 1.0;
    const auto shotFile = home.getChildFile ("standalone.png");

    for (auto attempt = 0; attempt < 50 && share > 0.01; ++attempt)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        const auto shot = screenshot (window, shotFile);
        ASSERT_TRUE (shot.isValid()) << "ImageMagick's import took no screenshot";
        share = differingShare (shot, 1, shot.getHeight() - 1 - 360, panel);
    }

    if (const auto* keep = std::getenv ("ONDREL_STANDALONE_SCREENSHOT"))
        shotFile.copyFileTo (juce::File (keep));

    EXPECT_LT (share, 0.01) << "the window does not show the panel";

    closeWindow (display, window);
    ASSERT_TRUE (app.waitForExit (std::chrono::seconds (15))) << "the app did not quit on close";
    EXPECT_TRUE (WIFEXITED (app.getStatus())) << app.getLog();
    EXPECT_EQ (WEXITSTATUS (app.getStatus()), 0) << app.getLog();
}
