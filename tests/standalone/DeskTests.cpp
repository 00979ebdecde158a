// The desk's parts in this process: the player driven by a manual audio callback,
// the loudness match, and saving masters and their reports against the ondrel-render command.

#include "ChildProcess.h"
#include "DeskLook.h"
#include "DeskView.h"
#include "ExportJob.h"
#include "LoudnessMatch.h"
#include "OndrelProcessor.h"
#include "Player.h"

#include <gtest/gtest.h>

#include <ebur128.h>

#include <chrono>
#include <cmath>
#include <thread>

using namespace ondrel::desk;

namespace
{

// The rate for writing songs, for the loudness meter, and for what the processor is expected to
// run at.
constexpr double songRate = 44100.0;

/** A temporary folder, removed with everything in it. */
struct Folder
{
    // createTempFile gives a name that does not exist yet; the constructor creates it as a
    // directory.
    juce::File dir = juce::File::createTempFile ("ondrel-desk");
    Folder() { dir.createDirectory(); }
    ~Folder() { dir.deleteRecursively(); }
};

/** A song with quiet and loud passages (noise and a tone), on the 24-bit grid. */
juce::AudioBuffer<float> makeSong (double seconds)
{
    // Truncates: 9.0 s gives 396900 samples, and 0.2 s gives 8820.
    const auto length = static_cast<int> (seconds * songRate);
    juce::AudioBuffer<float> song (2, length);
    // The fixed seed makes every song of a given length identical from run to run.
    juce::Random random (20);

    for (auto i = 0; i < length; ++i)
    {
        const auto t = i / songRate;
        // Alternates every two seconds, for example quiet (0.03) at t = 1 s and loud (0.3) at t =
        // 3 s.
        const auto level = std::fmod (t, 4.0) < 2.0 ? 0.03f : 0.3f;
        // The tone peaks at 0.5 and the noise lies in [-0.5, 0.5), so each sample stays below
        // level in magnitude.
        const auto tone = 0.5f * std::sin (static_cast<float> (juce::MathConstants<double>::twoPi * 220.0 * t));

        for (auto ch = 0; ch < 2; ++ch)
            song.setSample (ch, i, level * (tone + random.nextFloat() - 0.5f));
    }

    // Rounds to multiples of 1/2^23 (8388608), the 24-bit step; for example, 0.1 becomes 838861 /
    // 8388608. The values then survive a 24-bit write and read exactly, which the bit-exact
    // comparisons need.
    for (auto ch = 0; ch < 2; ++ch)
        for (auto i = 0; i < length; ++i)
            song.setSample (ch, i, std::round (song.getSample (ch, i) * 8388608.0f) / 8388608.0f);

    return song;
}

juce::File writeSong (const juce::File& file, const juce::AudioBuffer<float>& song)
{
    juce::WavAudioFormat wav;
    // The writer is destroyed when the function returns, which finishes the file before any test
    // opens it.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), songRate, 2, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (song, 0, song.getNumSamples());
    return file;
}

/** The desk's audio path as a device drives it: AudioSourcePlayer's callback, called by hand. */
class ManualDevice
{
public:
    ManualDevice (Player& player, double rate, int block) : blockSize (block),
                                                            buffer (2, block)
    {
        sourcePlayer.setSource (&player);
        device.rate = rate;
        device.block = block;
        // Gives the player the fake device's rate and block size, as a real device start would.
        sourcePlayer.audioDeviceAboutToStart (&device);
    }

    ~ManualDevice()
    {
        // Stops the device before detaching the player, in the reverse order of the constructor.
        sourcePlayer.audioDeviceStopped();
        sourcePlayer.setSource (nullptr);
    }

    /** One callback; what the device got. */
    const juce::AudioBuffer<float>& next()
    {
        buffer.clear();
        // No input channels; the player writes two output channels of blockSize samples into the
        // cleared buffer.
        sourcePlayer.audioDeviceIOCallbackWithContext (nullptr, 0, buffer.getArrayOfWritePointers(), 2, blockSize, {});
        return buffer;
    }

    /** Plays `numSamples` and returns what the device got. */
    juce::AudioBuffer<float> record (int numSamples)
    {
        juce::AudioBuffer<float> out (2, numSamples);

        // Always plays whole blocks, so the player advances by a multiple of blockSize; n drops
        // the part of the last block beyond numSamples. For example, 4096 samples in blocks of 512
        // is eight calls.
        for (auto done = 0; done < numSamples; done += blockSize)
        {
            const auto& block = next();
            const auto n = std::min (blockSize, numSamples - done);

            for (auto ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, done, block, ch, 0, n);
        }

        return out;
    }

private:
    /** Only what AudioSourcePlayer asks of a device: its rate and block size. */
    struct Device : juce::AudioIODevice
    {
        Device() : juce::AudioIODevice ("manual", "test") {}
        juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
        juce::StringArray getInputChannelNames() override { return {}; }
        juce::Array<double> getAvailableSampleRates() override { return { rate }; }
        juce::Array<int> getAvailableBufferSizes() override { return { block }; }
        int getDefaultBufferSize() override { return block; }
        juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
        void close() override {}
        bool isOpen() override { return true; }
        void start (juce::AudioIODeviceCallback*) override {}
        void stop() override {}
        bool isPlaying() override { return true; }
        juce::String getLastError() override { return {}; }
        int getCurrentBufferSizeSamples() override { return block; }
        double getCurrentSampleRate() override { return rate; }
        int getCurrentBitDepth() override { return 24; }
        // Bits 0 and 1 set: two active outputs.
        juce::BigInteger getActiveOutputChannels() const override { return 3; }
        juce::BigInteger getActiveInputChannels() const override { return 0; }
        int getOutputLatencyInSamples() override { return 0; }
        int getInputLatencyInSamples() override { return 0; }

        double rate = 44100.0;
        int block = 512;
    };

    Device device;
    juce::AudioSourcePlayer sourcePlayer;
    int blockSize;
    juce::AudioBuffer<float> buffer;
};

/** A player on a song file, with its own processor. */
struct Desk
{
    // The song is loaded last, after power and dry gain are set.
    explicit Desk (const juce::File& file, bool powerOn = true, float dryGainDb = 0.0f, Player::ReadAhead readAhead = {})
        : player (processor, readAhead)
    {
        *processor.powerParam = powerOn;
        player.setDryGainDb (dryGainDb);
        auto opened = ondrel::desk::openSong (file);
        player.load (std::move (opened.reader));
    }

    // Must be declared before player, since player is constructed with a reference to it.
    ondrel::OndrelProcessor processor;
    Player player;
};

/** True when `played` from `from` on equals the song from `songStart` on, for `length` samples. */
bool samePassage (const juce::AudioBuffer<float>& played, int from, const juce::AudioBuffer<float>& song,
                  int songStart, int length)
{
    for (auto ch = 0; ch < 2; ++ch)
        for (auto i = 0; i < length; ++i)
            if (played.getSample (ch, from + i) != song.getSample (ch, songStart + i))
                return false;

    return true;
}

// Interleaves from start onward, so a caller can skip the latency's leading silence; the frame
// count is half the interleaved size. The ebur128 return codes are ignored, so lufs stays 0.0 if
// the query fails.
double integratedLufs (const juce::AudioBuffer<float>& audio, int start)
{
    auto* state = ebur128_init (2, static_cast<unsigned long> (songRate), EBUR128_MODE_I);
    std::vector<float> interleaved;

    for (auto i = start; i < audio.getNumSamples(); ++i)
        for (auto ch = 0; ch < 2; ++ch)
            interleaved.push_back (audio.getSample (ch, i));

    ebur128_add_frames_float (state, interleaved.data(), interleaved.size() / 2);
    double lufs = 0.0;
    ebur128_loudness_global (state, &lufs);
    ebur128_destroy (&state);
    return lufs;
}

template <typename Job>
void waitFor (const Job& job)
{
    // Polls every 10 ms for up to 120 s. A timeout is not a failure here; the caller's check of
    // the job's state catches it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (120);

    while (job.isRunning() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
}

/** Runs ondrel-render as a user runs it; its exit status. */
int runCommand (const juce::StringArray& arguments)
{
    ondrel::test::ChildSetup setup;
    setup.arguments = { ONDREL_RENDER_PATH };

    for (const auto& a : arguments)
        setup.arguments.push_back (a.toStdString());

    // Both output and errors are discarded; only the exit status is used.
    setup.output = setup.errors = ondrel::test::ChildStream::discarded();
    const auto run = ondrel::test::runChild (setup, std::chrono::minutes (5));
    // Any end other than a normal exit, such as the five-minute limit, is reported as -1.
    return run.end == ondrel::test::ChildRun::End::exited ? run.status : -1;
}

class DeskTest : public ::testing::Test
{
protected:
    // Members initialise in declaration order: the GUI initialiser comes first, and folder and
    // song must exist before songFile writes the song into the folder.
    juce::ScopedJuceInitialiser_GUI gui;
    Folder folder;
    const juce::AudioBuffer<float> song = makeSong (9.0);
    const juce::File songFile = writeSong (folder.dir.getChildFile ("song.wav"), song);
};

TEST_F (DeskTest, TransportPlaysPausesSeeksLoopsAndStopsAtTheEnd)
{
    // power off at 0 dB: the device gets the song itself, delayed by the processor's latency
    Desk desk (songFile, false);
    ManualDevice device (desk.player, songRate, 512);
    // The samePassage offsets below all shift the played audio by this latency.
    const auto latency = desk.processor.getLatencySamples();
    ASSERT_GT (latency, 0);

    // paused: silence, and the song does not move
    EXPECT_EQ (device.next().getMagnitude (0, 512), 0.0f);
    EXPECT_EQ (desk.player.getPosition(), 0);

    desk.player.play();
    // 4096 samples in blocks of 512 is eight callbacks, so the position is exactly 4096.
    auto played = device.record (4096);
    EXPECT_EQ (desk.player.getPosition(), 4096);
    EXPECT_TRUE (samePassage (played, latency, song, 0, 4096 - latency));

    desk.player.pause();
    EXPECT_EQ (device.next().getMagnitude (0, 512), 0.0f);
    EXPECT_EQ (desk.player.getPosition(), 4096);

    // a seek takes effect at the next block; the delay line still holds what came before
    desk.player.seek (200000);
    EXPECT_EQ (desk.player.getPosition(), 200000);
    desk.player.play();
    played = device.record (4096);
    EXPECT_TRUE (samePassage (played, latency, song, 200000, 4096 - latency));

    // looping: over the end and on from the start without a gap
    const auto length = song.getNumSamples();
    desk.player.setLooping (true);
    // Starts 1000 samples before the end; 4096 samples then take 1000 from the end and 3096 from
    // the start, leaving the position at 3096.
    desk.player.seek (length - 1000);
    played = device.record (4096);
    EXPECT_TRUE (desk.player.isPlaying());
    EXPECT_EQ (desk.player.getPosition(), 4096 - 1000);
    EXPECT_TRUE (samePassage (played, latency, song, length - 1000, 1000 - latency));
    EXPECT_TRUE (samePassage (played, 1000 + latency, song, 0, 4096 - 1000 - latency));

    // without looping: the end stops playing and rewinds; then silence
    desk.player.setLooping (false);
    desk.player.seek (length - 1000);
    // 2048 samples cross the end after 1000, so playing stops and the position rewinds to 0.
    played = device.record (2048);
    EXPECT_FALSE (desk.player.isPlaying());
    EXPECT_EQ (desk.player.getPosition(), 0);
    EXPECT_TRUE (samePassage (played, latency, song, length - 1000, 1000 - latency));
    EXPECT_EQ (device.next().getMagnitude (0, 512), 0.0f);

    // the same in a device block longer than one processor block: after the end, no restart
    ManualDevice bigBlocks (desk.player, songRate, 3 * Player::maxProcessorBlock);
    desk.player.seek (length - 1000);
    desk.player.play();
    played = bigBlocks.record (3 * Player::maxProcessorBlock);
    EXPECT_FALSE (desk.player.isPlaying());
    EXPECT_EQ (desk.player.getPosition(), 0);
    EXPECT_EQ (played.getMagnitude (1000 + latency, played.getNumSamples() - 1000 - latency), 0.0f);
}

TEST_F (DeskTest, PlaysTheProcessorsOwnBitsAtTheSongsRate)
{
    juce::TimeSliceThread readAheadThread ("read-ahead");
    readAheadThread.startThread();

    // blocks longer than the player's largest processor block are split in the same way;
    // the app's read-ahead thread (told to wait for its data here) changes nothing
    struct Case
    {
        int block;
        Player::ReadAhead readAhead;
    };

    // One device block of 512, one of 3000 to split, and one with the read-ahead thread.
    for (const auto& [block, readAhead] : { Case { 512, {} }, Case { 3000, {} }, Case { 512, { &readAheadThread, -1 } } })
    {
        SCOPED_TRACE (block);
        Desk desk (songFile, true, 0.0f, readAhead);
        ManualDevice device (desk.player, songRate, block);
        desk.player.play();
        // No latency offset is needed: the reference below passes the song through the same
        // processor, latency included.
        const auto played = device.record (song.getNumSamples());

        ondrel::OndrelProcessor reference;
        reference.setPlayConfigDetails (2, 2, songRate, Player::maxProcessorBlock);
        reference.prepareToPlay (songRate, Player::maxProcessorBlock);
        juce::AudioBuffer<float> expected (song);
        juce::MidiBuffer midi;

        // Mirrors the player's splitting. Each device block is cut into pieces of at most
        // maxProcessorBlock, a piece never crosses a device block boundary, and the last piece
        // ends at the song's end.
        for (auto start = 0; start < expected.getNumSamples(); start += block)
            for (auto piece = start; piece < std::min (start + block, expected.getNumSamples());
                 piece += Player::maxProcessorBlock)
            {
                const auto n = std::min ({ Player::maxProcessorBlock, start + block - piece, expected.getNumSamples() - piece });
                // Wraps expected's own channel pointers at offset piece, so the reference
                // processes the song in place.
                juce::AudioBuffer<float> part (expected.getArrayOfWritePointers(), 2, piece, n);
                reference.processBlock (part, midi);
            }

        EXPECT_TRUE (samePassage (played, 0, expected, 0, song.getNumSamples()));
    }
}

TEST_F (DeskTest, ResamplesOnlyOnTheWayToTheDevice)
{
    // a 48 kHz device asks for 48000 samples a second; the song moves at its own 44.1 kHz
    Desk desk (songFile);
    // 480-sample blocks at 48 kHz: recording 48000 samples is 100 callbacks, one second at the
    // device's rate.
    ManualDevice device (desk.player, 48000.0, 480);
    desk.player.play();
    const auto played = device.record (48000);
    // One second of device time should consume about one second of the song, 44100 samples, within
    // 600.
    EXPECT_NEAR (static_cast<double> (desk.player.getPosition()), songRate, 600.0);
    EXPECT_EQ (desk.processor.getSampleRate(), songRate);
    // The RMS over the second half shows that resampled sound reaches the device.
    EXPECT_GT (played.getRMSLevel (0, 24000, 24000), 0.01f);
}

TEST_F (DeskTest, MatchedDrySignalIsAsLoudAsTheMaster)
{
    LoudnessMatch match;
    match.start (songFile);
    waitFor (match);
    ASSERT_EQ (match.getState(), BackgroundJob::State::finished) << match.getMeasurement().error;

    const auto& m = match.getMeasurement();
    // With more than 3 LU between input and master, an unmatched dry signal cannot pass the 0.1 LU
    // check below.
    ASSERT_GT (std::abs (m.master.integratedLufs - m.input.integratedLufs), 3.0) << "the fixture should be levelled";

    Desk desk (songFile, false, match.getGainDb());
    ManualDevice device (desk.player, songRate, 512);
    desk.player.play();
    // Plays the whole song plus the latency, so no tail is cut off; the measurement then starts
    // after the latency.
    const auto played = device.record (song.getNumSamples() + desk.processor.getLatencySamples());
    EXPECT_NEAR (integratedLufs (played, desk.processor.getLatencySamples()), m.master.integratedLufs, 0.1);
}

TEST_F (DeskTest, SavedMasterIsTheCommandsOutputBitForBit)
{
    for (const auto* extension : { ".wav", ".flac" })
    {
        SCOPED_TRACE (extension);
        const auto fromDesk = folder.dir.getChildFile (juce::String ("desk") + extension);
        const auto fromCommand = folder.dir.getChildFile (juce::String ("command") + extension);

        ExportJob job;
        job.start (songFile, fromDesk);
        waitFor (job);
        ASSERT_EQ (job.getState(), BackgroundJob::State::finished) << job.getResult().error;

        ASSERT_EQ (runCommand ({ songFile.getFullPathName(), fromCommand.getFullPathName() }), 0);
        juce::MemoryBlock a, b;
        ASSERT_TRUE (fromDesk.loadFileAsData (a));
        ASSERT_TRUE (fromCommand.loadFileAsData (b));
        EXPECT_TRUE (a == b) << "the desk's master differs from ondrel-render's";

        EXPECT_TRUE (job.getResult().report.contains ("integrated"));
        const auto& history = job.getResult().history;
        // The song's length in seconds divided by the hop length; for 9 s, the history should have
        // about 9 / hopSeconds entries, within one.
        const auto hops = static_cast<size_t> (song.getNumSamples() / songRate / history.hopSeconds);
        EXPECT_NEAR (static_cast<double> (history.master.size()), static_cast<double> (hops), 1.0) << "the graph's loudness history";
        EXPECT_EQ (history.input.size(), history.master.size());
        EXPECT_EQ (history.levelerGainDb.size(), history.master.size());
    }
}

TEST_F (DeskTest, CancelledOrFailedSaveLeavesNothingBehind)
{
    const auto longSong = writeSong (folder.dir.getChildFile ("long.wav"), makeSong (120.0));
    const auto target = folder.dir.getChildFile ("master.wav");
    // Counts every file and folder, so a leftover temporary file would change the count.
    const auto before = folder.dir.findChildFiles (juce::File::findFilesAndDirectories, true).size();

    ExportJob job;
    job.start (longSong, target);

    // Waits for progress so that the stop lands while the export is under way.
    while (job.isRunning() && job.getProgress() <= 0.0)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    job.stop();
    EXPECT_EQ (job.getState(), BackgroundJob::State::cancelled);
    EXPECT_FALSE (target.exists());
    EXPECT_EQ (folder.dir.findChildFiles (juce::File::findFilesAndDirectories, true).size(), before);

    // an unreadable song: a message, and no file
    const auto notASong = folder.dir.getChildFile ("notes.wav");
    notASong.replaceWithText ("not audio");
    // The same job object is reused after its cancellation.
    job.start (notASong, target);
    waitFor (job);
    EXPECT_EQ (job.getState(), BackgroundJob::State::failed);
    EXPECT_TRUE (job.getResult().error.isNotEmpty());
    EXPECT_FALSE (target.exists());
}

TEST_F (DeskTest, DroppedSongOpensAndABadOneIsRefusedWithAMessage)
{
    ondrel::OndrelProcessor processor;
    juce::AudioDeviceManager devices; // never opened, as on a machine without audio
    // The device manager is never opened, so the view is built without a working output.
    DeskView view (processor, devices, nullptr);

    EXPECT_TRUE (view.isInterestedInFileDrag ({ songFile.getFullPathName() }));
    EXPECT_FALSE (view.isInterestedInFileDrag ({ folder.dir.getChildFile ("notes.txt").getFullPathName() }));

    view.filesDropped ({ songFile.getFullPathName() }, 10, 10);
    EXPECT_EQ (view.getSong(), songFile);
    EXPECT_EQ (view.getPlayer().getLength(), song.getNumSamples());

    const auto notASong = folder.dir.getChildFile ("broken.flac");
    notASong.replaceWithText ("not audio");
    // A refused song leaves the previously opened one in place.
    EXPECT_FALSE (view.openSong (notASong));
    EXPECT_TRUE (view.getStatus().contains ("broken.flac")) << view.getStatus();
    EXPECT_EQ (view.getSong(), songFile) << "the open song stays";
}

/** Every label's and button's text in the component and its children. */
juce::StringArray textsIn (juce::Component& c)
{
    juce::StringArray texts;

    if (auto* label = dynamic_cast<juce::Label*> (&c))
        texts.add (label->getText());

    if (auto* button = dynamic_cast<juce::Button*> (&c))
        texts.add (button->getButtonText());

    for (auto* child : c.getChildren())
        texts.addArray (textsIn (*child));

    return texts;
}

/** Saves the master of the view's song and waits until the window shows it (or the failure). */
void saveAndShow (DeskView& view, const juce::File& target)
{
    view.saveMaster (target);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (120);

    while (view.isSaving() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    // Refreshes once after the save ends, so the checks that follow see the view updated with the
    // job's outcome.
    view.refresh();
}

/** Waits until the view has measured its song. */
void waitForMeasurement (DeskView& view)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (120);

    // Refreshes before each check, because the facts text is read after a refresh; stops when
    // "measuring" is gone or after 120 s.
    for (view.refresh(); view.getFacts().contains ("measuring") && std::chrono::steady_clock::now() < end; view.refresh())
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
}

/** Pixels of the report's graph close to the master's colour. */
int masterCurvePixels (const ReportView& report)
{
    // Snapshots only the graph's band at the top of the report; const_cast is needed because
    // createComponentSnapshot is not const.
    const auto graph = const_cast<ReportView&> (report).createComponentSnapshot ({ 0, 0, ReportView::width, ReportView::graphHeight });
    auto count = 0;

    for (auto y = 0; y < graph.getHeight(); ++y)
        for (auto x = 0; x < graph.getWidth(); ++x)
            if (const auto c = graph.getPixelAt (x, y); std::abs (c.getRed() - DeskLook::accent.getRed()) < 24
                                                        && std::abs (c.getGreen() - DeskLook::accent.getGreen()) < 24
                                                        && std::abs (c.getBlue() - DeskLook::accent.getBlue()) < 24)
                ++count;

    return count;
}

TEST_F (DeskTest, OpeningAnotherSongPutsTheLastMasterAway)
{
    ondrel::OndrelProcessor processor;
    juce::AudioDeviceManager devices;
    DeskView view (processor, devices, nullptr);
    const auto other = writeSong (folder.dir.getChildFile ("other.wav"), makeSong (5.0));

    ASSERT_TRUE (view.openSong (songFile));
    saveAndShow (view, folder.dir.getChildFile ("master.wav"));
    ASSERT_TRUE (view.getReportView().isVisible()) << view.getStatus();
    EXPECT_TRUE (view.getFigures().isVisible());
    EXPECT_EQ (view.getFigures().getLines().size(), 3);
    EXPECT_GT (masterCurvePixels (view.getReportView()), 100) << "the master's curve";
    // A shown report enlarges the window; opening another song returns it to deskBounds.
    EXPECT_EQ (view.getBounds(), DeskView::withReportBounds());

    // the figures and the report were of song.wav's master, not of other.wav's
    ASSERT_TRUE (view.openSong (other));
    EXPECT_FALSE (view.getReportView().isVisible());
    EXPECT_TRUE (view.getReportView().getText().isEmpty());
    EXPECT_FALSE (view.getFigures().isVisible());
    EXPECT_TRUE (view.getFigures().getLines().isEmpty());
    EXPECT_EQ (view.getBounds(), DeskView::deskBounds());

    // while a master is being saved, no other song: the report would belong to neither
    const auto longSong = writeSong (folder.dir.getChildFile ("long.wav"), makeSong (120.0));
    ASSERT_TRUE (view.openSong (longSong));
    view.saveMaster (folder.dir.getChildFile ("long master.wav"));
    ASSERT_TRUE (view.isSaving());
    // Refused because a save is running; the long song stays open.
    EXPECT_FALSE (view.openSong (other));
    EXPECT_TRUE (view.getStatus().contains ("being saved")) << view.getStatus();
    EXPECT_EQ (view.getSong(), longSong);
}

TEST_F (DeskTest, SavedReportIsTheCommandsPageAndAFailedOneLeavesNothing)
{
    ondrel::OndrelProcessor processor;
    juce::AudioDeviceManager devices;
    DeskView view (processor, devices, nullptr);
    const auto page = folder.dir.getChildFile ("desk.html");

    ASSERT_TRUE (view.openSong (songFile));
    // Before any master exists, nothing can be saved and no page is written.
    EXPECT_FALSE (view.canSaveReport());
    EXPECT_FALSE (view.getReportButton().isVisible() && view.getReportButton().isEnabled()) << "no master yet";
    EXPECT_FALSE (view.saveReport (page));
    EXPECT_FALSE (page.exists());

    const auto master = folder.dir.getChildFile ("master.wav");
    saveAndShow (view, master);
    ASSERT_TRUE (view.canSaveReport()) << view.getSaveText();
    EXPECT_TRUE (view.getReportButton().isVisible() && view.getReportButton().isEnabled());
    ASSERT_TRUE (view.saveReport (page)) << view.getSaveText();
    EXPECT_TRUE (view.getSaveText().contains (page.getFullPathName())) << view.getSaveText();

    // the command names the files as they are written on its command line, the desk by their names
    const auto commandFolder = folder.dir.getChildFile ("command");
    ASSERT_TRUE (commandFolder.createDirectory());
    const auto commandMaster = commandFolder.getChildFile ("master.wav"), commandPage = commandFolder.getChildFile ("page.html");
    ASSERT_EQ (runCommand ({ songFile.getFullPathName(), commandMaster.getFullPathName(), "--html", commandPage.getFullPathName() }), 0);
    // The command's page names files by full path and the desk's by file name, so the paths are
    // swapped for names before the comparison.
    const auto expected = commandPage.loadFileAsString()
                              .replace (songFile.getFullPathName(), songFile.getFileName())
                              .replace (commandMaster.getFullPathName(), master.getFileName());
    EXPECT_TRUE (page.loadFileAsString() == expected) << "the desk's page differs from ondrel-render's";
    ASSERT_TRUE (commandFolder.deleteRecursively());

    // an existing page is replaced (the dialog has asked); the song and the master never are
    page.replaceWithText ("old");
    EXPECT_TRUE (view.saveReport (page));
    EXPECT_TRUE (page.loadFileAsString() == expected);

    juce::MemoryBlock masterBytes;
    ASSERT_TRUE (master.loadFileAsData (masterBytes));
    const auto before = folder.dir.findChildFiles (juce::File::findFilesAndDirectories, true).size();

    for (const auto& target : { master, songFile, folder.dir.getChildFile ("missing").getChildFile ("report.html") })
    {
        SCOPED_TRACE (target.getFullPathName());
        EXPECT_FALSE (view.saveReport (target));
        EXPECT_TRUE (view.getSaveText().contains ("not saved") || view.getSaveText().contains ("cannot replace")) << view.getSaveText();
        // The file count is unchanged after each refusal, so no partial page is left behind.
        EXPECT_EQ (folder.dir.findChildFiles (juce::File::findFilesAndDirectories, true).size(), before) << "nothing left behind";
    }

    juce::MemoryBlock after;
    ASSERT_TRUE (master.loadFileAsData (after));
    EXPECT_TRUE (after == masterBytes) << "the master stays as it was";
    // The last target tried is the one in the missing folder, so the message must name it.
    EXPECT_TRUE (view.getSaveText().contains ("missing")) << "the reason names the target";

    ASSERT_TRUE (view.openSong (songFile));
    // Reopening a song discards the report, so it can no longer be saved.
    EXPECT_FALSE (view.canSaveReport()) << "the report belonged to the last master, put away";
}

TEST_F (DeskTest, ASongTooShortToMeasureSaysSoWhereTheFiguresAre)
{
    ondrel::OndrelProcessor processor;
    juce::AudioDeviceManager devices;
    DeskView view (processor, devices, nullptr);
    // 0.2 s is 8820 samples.
    const auto shortSong = writeSong (folder.dir.getChildFile ("short.wav"), makeSong (0.2));

    ASSERT_TRUE (view.openSong (shortSong));
    waitForMeasurement (view);
    EXPECT_TRUE (view.getFacts().contains ("too short to measure loudness")) << view.getFacts();
    EXPECT_FALSE (view.getFacts().contains ("-inf")) << view.getFacts();

    saveAndShow (view, folder.dir.getChildFile ("short master.wav"));
    ASSERT_TRUE (view.getReportView().isVisible()) << view.getStatus();
    const auto lines = view.getFigures().getLines();
    ASSERT_EQ (lines.size(), 3) << lines.joinIntoString ("\n");
    // Both loudness figures read "too short" rather than a number, while the true peak is still
    // given.
    EXPECT_EQ (lines[0], "INTEGRATED LOUDNESS too short");
    EXPECT_EQ (lines[1], "LOUDNESS RANGE too short");
    EXPECT_TRUE (lines[2].startsWith ("TRUE PEAK -")) << lines[2];
    EXPECT_FALSE (lines.joinIntoString ("\n").contains ("inf")) << lines.joinIntoString ("\n");
    // A song too short to measure leaves the graph with no master curve.
    EXPECT_EQ (masterCurvePixels (view.getReportView()), 0) << "no curve for a song too short to measure";
}

TEST_F (DeskTest, AudioSettingsWithoutAnOutputSayWhatToDo)
{
    juce::AudioDeviceManager devices; // never opened, as on a machine without audio
    const auto settings = DeskView::createAudioSettings (devices);
    const auto texts = textsIn (*settings).joinIntoString ("|");
    EXPECT_TRUE (texts.contains ("No audio output")) << texts;
    EXPECT_TRUE (texts.contains ("saving")) << texts;
}

TEST_F (DeskTest, AudioSettingsHaveNoMidiSection)
{
    juce::AudioDeviceManager devices;
    const auto settings = DeskView::createAudioSettings (devices);
    EXPECT_FALSE (textsIn (*settings).joinIntoString ("|").containsIgnoreCase ("MIDI"))
        << textsIn (*settings).joinIntoString ("|");

    // the framework's default wrapper's settings, to show that the search finds the section
    juce::AudioDeviceSelectorComponent withMidi (devices, 0, 2, 0, 2, true, false, true, false);
    withMidi.setSize (520, 400);
    EXPECT_TRUE (textsIn (withMidi).joinIntoString ("|").containsIgnoreCase ("MIDI"));
}

} // namespace
