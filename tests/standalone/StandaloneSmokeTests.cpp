// The built standalone app (the mastering desk) run as a user runs it, on a machine
// without audio devices: it starts and shows the front panel, opens a song given on
// its command line, saves the master, shows the report, and quits when its window is
// closed.

#include "ChildProcess.h"
#include "DeskView.h"
#include "OndrelProcessor.h"
#include "editor/OndrelEditor.h"

#include <gtest/gtest.h>

#include <OndrelVersion.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using ondrel::desk::DeskView;

namespace
{

using namespace ondrel::test;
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
    without devices, on the test's display or (as over ssh) on none; killed if
    still running when the test ends. */
class App
{
public:
    enum class Screen
    {
        display,
        none
    };

    explicit App (const juce::File& home, const juce::StringArray& arguments = {}, Screen screen = Screen::display)
        : out (home.getChildFile ("app.out")),
          errors (home.getChildFile ("app.err")),
          child (setupFor (home, arguments, screen))
    {
    }

    bool started() const noexcept { return child.started(); }

    bool isRunning() { return child.started() && ! child.hasEnded(); }

    /** Waits for the exit; false when it does not come within the limit. */
    bool waitForExit (std::chrono::milliseconds limit)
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

    bool exited() const noexcept { return child.result().end == ChildRun::End::exited; }
    int exitCode() const noexcept { return exited() ? child.result().status : -1; }
    std::string howItEnded() const { return describe (child.result()); }
    juce::String getOutput() const { return out.loadFileAsString(); }
    juce::String getErrors() const { return errors.loadFileAsString(); }
    juce::String getLog() const { return getOutput() + getErrors(); }

    /** Waits until the app has said `text` on stderr; false when it does not within the limit. */
    bool waitForError (const juce::String& text, std::chrono::seconds limit)
    {
        const auto end = Clock::now() + limit;

        while (! getErrors().contains (text))
        {
            if (Clock::now() > end)
                return false;

            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }

        return true;
    }

private:
    ChildSetup setupFor (const juce::File& home, const juce::StringArray& arguments, Screen screen) const
    {
        const auto alsaConfig = home.getChildFile ("asound.conf");
        alsaConfig.replaceWithText ({});

        ChildSetup setup;
        setup.arguments = { programPath() };

        for (const auto& a : arguments)
            setup.arguments.push_back (a.toStdString());

        setup.output = ChildStream::toFile (out.getFullPathName().toStdString());
        setup.errors = ChildStream::toFile (errors.getFullPathName().toStdString());
        setup.environment = { "HOME=" + home.getFullPathName().toStdString(),
                              "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName().toStdString(),
                              "ALSA_CONFIG_PATH=" + alsaConfig.getFullPathName().toStdString() };

        if (screen == Screen::none)
            setup.environment.push_back ("DISPLAY");

        return setup;
    }

    juce::File out, errors;
    Child child;
};

/** The app's top-level window, once it is mapped; its title goes to `titleOut`. */
Window findAppWindow (Display* display, juce::String* titleOut = nullptr)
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

            if (title.endsWith (appName) && XGetWindowAttributes (display, children[i], &attributes) != 0
                && attributes.map_state == IsViewable)
            {
                found = children[i];

                if (titleOut != nullptr)
                    *titleOut = title;
            }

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

/** Closes the window and waits for the app to quit. The framework reads a close request
    only when a later event wakes its X connection, which a desktop's pointer and focus
    traffic always brings; here the pointer is moved over the window every half second
    instead, until the app has gone.
*/
bool closeAndWaitForExit (Display* display, Window window, App& app)
{
    closeWindow (display, window);
    const auto previousHandler = XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; }); // the window may be gone
    auto exited = false;

    for (auto i = 0; i < 30 && ! exited; ++i)
    {
        exited = app.waitForExit (std::chrono::milliseconds (500));
        XWarpPointer (display, None, window, 0, 0, 0, 0, 10 + i % 2, 10);
        XSync (display, False);
    }

    XSetErrorHandler (previousHandler);
    return exited;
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
    ondrel::OndrelProcessor processor;
    ondrel::OndrelEditor editor (processor);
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

/** An X display of the test's own, with the atoms a window manager would have made. */
struct TestDisplay
{
    TestDisplay()
    {
        display = XOpenDisplay (nullptr);

        // A desktop's window manager has made these atoms long before any app starts; the
        // framework only looks them up, so on a bare X server they must exist first.
        if (display != nullptr)
        {
            XInternAtom (display, "WM_PROTOCOLS", False);
            XInternAtom (display, "WM_DELETE_WINDOW", False);
            XSync (display, False);
        }
    }

    ~TestDisplay()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    /** Waits until the app's window is mapped and `ready` holds for it (title, attributes). */
    template <typename Ready>
    Window waitForWindow (App& app, Ready ready, std::chrono::seconds limit = std::chrono::seconds (60))
    {
        const auto deadline = Clock::now() + limit;

        while (app.isRunning() && Clock::now() < deadline)
        {
            juce::String title;
            XWindowAttributes attributes;

            if (const auto window = findAppWindow (display, &title);
                window != 0 && XGetWindowAttributes (display, window, &attributes) != 0 && ready (title, attributes))
                return window;

            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }

        return 0;
    }

    Display* display = nullptr;
};

struct Home
{
    juce::File dir = juce::File::createTempFile ("ondrel-standalone");
    Home() { dir.createDirectory(); }
    ~Home() { dir.deleteRecursively(); }
};

/** Keeps a copy of the screenshot where the environment variable says, for the docs. */
void keepScreenshot (const juce::File& shot, const char* variable)
{
    if (const auto* keep = std::getenv (variable))
        shot.copyFileTo (juce::File (keep));
}

/** A 6 s stereo song with a quiet and a loud half, written as 24-bit WAV. */
juce::File writeSong (const juce::File& file)
{
    constexpr double rate = 44100.0;
    juce::AudioBuffer<float> song (2, static_cast<int> (6 * rate));
    juce::Random random (7);

    for (auto i = 0; i < song.getNumSamples(); ++i)
        for (auto ch = 0; ch < 2; ++ch)
            song.setSample (ch, i, (i < song.getNumSamples() / 2 ? 0.02f : 0.25f) * (random.nextFloat() - 0.5f));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (song, 0, song.getNumSamples());
    return file;
}

void closeAndExpectCleanExit (Display* display, Window window, App& app)
{
    ASSERT_TRUE (closeAndWaitForExit (display, window, app)) << "the app did not quit on close";
    EXPECT_TRUE (app.exited()) << app.getLog();
    EXPECT_EQ (app.exitCode(), 0) << app.getLog();
}

} // namespace

TEST (Standalone, StartsWithoutAudioDevicesShowsThePanelAndQuitsWhenClosed)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Home home;
    TestDisplay screen;
    ASSERT_NE (screen.display, nullptr) << "no X display (run under xvfb-run)";

    App app (home.dir);
    ASSERT_TRUE (app.started());

    const auto window = screen.waitForWindow (app, [] (const juce::String& title, const XWindowAttributes&) {
        return title == appName;
    });
    ASSERT_NE (window, 0u) << "no window appeared; the app said:\n"
                           << app.getLog();

    XWindowAttributes attributes;
    ASSERT_NE (XGetWindowAttributes (screen.display, window, &attributes), 0);
    EXPECT_EQ (attributes.width, DeskView::deskBounds().getWidth());
    EXPECT_EQ (attributes.height, DeskView::deskBounds().getHeight());

    // the panel as the editor paints itself, where the desk puts it
    const auto panel = panelPaintedHere();
    ASSERT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 714, 360));
    const auto at = DeskView::panelBounds().getPosition();
    auto share = 1.0;
    const auto shotFile = home.dir.getChildFile ("standalone.png");

    for (auto attempt = 0; attempt < 50 && share > 0.01; ++attempt)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        const auto shot = screenshot (window, shotFile);
        ASSERT_TRUE (shot.isValid()) << "ImageMagick's import took no screenshot";
        share = differingShare (shot, at.x, at.y, panel);
    }

    keepScreenshot (shotFile, "ONDREL_STANDALONE_SCREENSHOT");
    EXPECT_LT (share, 0.01) << "the window does not show the panel";

    closeAndExpectCleanExit (screen.display, window, app);
}

TEST (Standalone, OpensASongFromTheCommandLineSavesItsMasterShowsTheReportAndQuits)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Home home;
    TestDisplay screen;
    ASSERT_NE (screen.display, nullptr) << "no X display (run under xvfb-run)";

    const auto folder = home.dir.getChildFile ("songs");
    ASSERT_TRUE (folder.createDirectory());
    const auto song = writeSong (folder.getChildFile ("first take.wav"));
    const auto master = folder.getChildFile ("first take master.wav");

    App app (home.dir, { song.getFullPathName(), "--save-master", master.getFullPathName() });
    ASSERT_TRUE (app.started());

    // the song's name in the title, then the window widens for the report once the master is saved
    const auto window = screen.waitForWindow (app, [] (const juce::String& title, const XWindowAttributes& a) {
        return title == "first take.wav - " + appName && a.width == DeskView::withReportBounds().getWidth();
    });
    ASSERT_NE (window, 0u) << "no report appeared; the app said:\n"
                           << app.getLog();

    ASSERT_TRUE (master.existsAsFile());
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 2)
        << "only the song and its master";

#ifdef ONDREL_RENDER_PATH
    const auto fromCommand = home.dir.getChildFile ("command.wav");
    const auto command = juce::String ("\"") + ONDREL_RENDER_PATH + "\" --quiet \"" + song.getFullPathName() + "\" \""
                       + fromCommand.getFullPathName() + "\" > /dev/null";
    ASSERT_EQ (std::system (command.toRawUTF8()), 0);
    juce::MemoryBlock a, b;
    master.loadFileAsData (a);
    fromCommand.loadFileAsData (b);
    EXPECT_TRUE (a == b) << "the saved master differs from ondrel-render's output";
#endif

    const auto shotFile = home.dir.getChildFile ("report.png");
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    EXPECT_TRUE (screenshot (window, shotFile).isValid());
    keepScreenshot (shotFile, "ONDREL_STANDALONE_REPORT_SCREENSHOT");

    closeAndExpectCleanExit (screen.display, window, app);

    // the folder is remembered, and the window's position; nothing else
    const auto settings = juce::XmlDocument::parse (home.dir.getChildFile (".config/Halcyra Ondrel/desk.settings"));
    ASSERT_NE (settings, nullptr);
    juce::StringArray keys;

    for (auto* value : settings->getChildIterator())
        keys.add (value->getStringAttribute ("name"));

    keys.sort (false);
    EXPECT_EQ (keys.joinIntoString (","), "lastFolder,windowPosition");
}

TEST (Standalone, SaveMasterWithoutASongIsRefused)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Home home;
    App app (home.dir, { "--save-master", home.dir.getChildFile ("x.wav").getFullPathName() });
    ASSERT_TRUE (app.started());
    ASSERT_TRUE (app.waitForExit (std::chrono::seconds (15)));
    EXPECT_EQ (app.exitCode(), 2);
    EXPECT_TRUE (app.getLog().contains ("--save-master needs a song")) << app.getLog();
    EXPECT_FALSE (home.dir.getChildFile ("x.wav").exists());
}

namespace
{
/** The lines the app wrote on stderr. */
juce::StringArray errorLines (const App& app)
{
    return juce::StringArray::fromLines (app.getErrors().trimEnd());
}
} // namespace

TEST (Standalone, CommandLineIsAnsweredBeforeAnyWindowWithOrWithoutADisplay)
{
    Home home;
    const auto song = writeSong (home.dir.getChildFile ("song.wav")).getFullPathName();
    const auto master = home.dir.getChildFile ("master.wav").getFullPathName();

    struct Case
    {
        juce::StringArray arguments;
        int exitStatus;
        juce::String output, error;
    };

    const Case cases[] {
        { { "--version" }, 0, juce::String ("zelvarin-ondrel (") + ondrel::version::productName + ") " + ondrel::version::versionAndRevision, {} },
        { { "--help" }, 0, "usage: zelvarin-ondrel [SONG]", {} },
        { { song, "--save-master", master, "-h" }, 0, "usage: zelvarin-ondrel [SONG]", {} },
        { { "--bogus" }, 2, {}, "unknown option --bogus (see --help)" },
        { { song, song }, 2, {}, "one song at a time" },
        { { song, "--save-master" }, 2, {}, "--save-master needs a file name" },
        { { "--save-master=" + master }, 2, {}, "--save-master needs a song" },
        { { song, "--save-master", master, "--save-master", master }, 2, {}, "--save-master given twice" },
    };

    for (const auto screen : { App::Screen::display, App::Screen::none })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.arguments.joinIntoString (" ") + (screen == App::Screen::none ? " (no display)" : ""));
            App app (home.dir, c.arguments, screen);
            ASSERT_TRUE (app.started());
            ASSERT_TRUE (app.waitForExit (std::chrono::seconds (15))) << "a window opened";
            ASSERT_TRUE (app.exited()) << app.howItEnded();
            EXPECT_EQ (app.exitCode(), c.exitStatus) << app.getLog();
            EXPECT_TRUE (app.getOutput().contains (c.output)) << app.getOutput();

            if (c.error.isEmpty())
            {
                EXPECT_EQ (app.getErrors(), juce::String());
            }
            else
            {
                EXPECT_EQ (errorLines (app).size(), 1) << app.getErrors();
                EXPECT_TRUE (app.getErrors().startsWith ("zelvarin-ondrel: ")) << app.getErrors();
                EXPECT_TRUE (app.getErrors().contains (c.error)) << app.getErrors();
                EXPECT_EQ (app.getOutput(), juce::String());
            }

            EXPECT_FALSE (juce::File (master).exists());
        }
    }
}

TEST (Standalone, WithoutADisplayASongIsRefusedWithOneMessageNotACrash)
{
    Home home;
    const auto song = writeSong (home.dir.getChildFile ("song.wav")).getFullPathName();
    const auto master = home.dir.getChildFile ("master.wav");

    for (const auto& arguments : { juce::StringArray(), juce::StringArray { song }, juce::StringArray { song, "--save-master", master.getFullPathName() },
                                   juce::StringArray { "--", "-a song named like an option.wav" } })
    {
        SCOPED_TRACE (arguments.joinIntoString (" "));
        App app (home.dir, arguments, App::Screen::none);
        ASSERT_TRUE (app.started());
        ASSERT_TRUE (app.waitForExit (std::chrono::seconds (15)));
        ASSERT_TRUE (app.exited()) << app.howItEnded();
        EXPECT_EQ (app.exitCode(), 1);
        EXPECT_EQ (errorLines (app).size(), 1) << app.getErrors();
        EXPECT_TRUE (app.getErrors().startsWith ("zelvarin-ondrel: no display (DISPLAY is not set)")) << app.getErrors();
        EXPECT_FALSE (master.exists());
    }
}

TEST (Standalone, SaveMasterThatFailsSaysWhyAndExitsWithStatusOne)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Home home;
    TestDisplay screen;
    ASSERT_NE (screen.display, nullptr) << "no X display (run under xvfb-run)";

    const auto folder = home.dir.getChildFile ("songs");
    ASSERT_TRUE (folder.createDirectory());
    const auto song = writeSong (folder.getChildFile ("song.wav"));
    const auto notAudio = folder.getChildFile ("notes.wav");
    ASSERT_TRUE (notAudio.replaceWithText ("not audio"));

    struct Case
    {
        juce::File song, master;
        juce::String reason;
    };

    const Case cases[] {
        { folder.getChildFile ("missing.wav"), folder.getChildFile ("a.wav"), "cannot open missing.wav: no such file" },
        { notAudio, folder.getChildFile ("b.wav"), "cannot read notes.wav: not a WAV, AIFF, FLAC, Ogg Vorbis or MP3 file" },
        { song, folder.getChildFile ("no such folder/c.wav"), "cannot write c.wav: folder " },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reason);
        App app (home.dir, { c.song.getFullPathName(), "--save-master", c.master.getFullPathName() });
        ASSERT_TRUE (app.started());
        ASSERT_TRUE (app.waitForError ("master not saved", std::chrono::seconds (60))) << app.getLog();
        EXPECT_TRUE (app.getErrors().contains ("zelvarin-ondrel: master not saved: " + c.reason)) << app.getErrors();

        // the window stays, with the reason in it, until the user closes it
        const auto window = screen.waitForWindow (app, [] (const juce::String&, const XWindowAttributes&) { return true; });
        ASSERT_NE (window, 0u) << app.getLog();
        ASSERT_TRUE (closeAndWaitForExit (screen.display, window, app)) << "the app did not quit on close";
        ASSERT_TRUE (app.exited());
        EXPECT_EQ (app.exitCode(), 1) << app.getLog();
        EXPECT_FALSE (c.master.exists());
        EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, true).size(), 2) << "nothing left behind";
    }
}

TEST (Standalone, SaveMasterOfADamagedSongSavesWhatReadsWarnsAndExitsWithStatusThree)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Home home;
    TestDisplay screen;
    ASSERT_NE (screen.display, nullptr) << "no X display (run under xvfb-run)";

    // a download cut short: the header claims 6 s, a third of it is there
    const auto folder = home.dir.getChildFile ("songs");
    ASSERT_TRUE (folder.createDirectory());
    const auto whole = writeSong (home.dir.getChildFile ("whole.wav"));
    juce::MemoryBlock data;
    ASSERT_TRUE (whole.loadFileAsData (data));
    const auto song = folder.getChildFile ("cut.wav");
    ASSERT_TRUE (song.replaceWithData (data.getData(), data.getSize() / 3));
    const auto master = folder.getChildFile ("cut master.wav");

    App app (home.dir, { song.getFullPathName(), "--save-master", master.getFullPathName() });
    ASSERT_TRUE (app.started());
    const auto window = screen.waitForWindow (app, [] (const juce::String&, const XWindowAttributes& a) {
        return a.width == DeskView::withReportBounds().getWidth();
    });
    ASSERT_NE (window, 0u) << "no report appeared; the app said:\n"
                           << app.getLog();
    EXPECT_TRUE (app.getErrors().contains ("zelvarin-ondrel: warning: damaged file: header claims")) << app.getErrors();
    EXPECT_TRUE (master.existsAsFile());

    ASSERT_TRUE (closeAndWaitForExit (screen.display, window, app)) << "the app did not quit on close";
    ASSERT_TRUE (app.exited());
    EXPECT_EQ (app.exitCode(), 3) << app.getLog();
}
