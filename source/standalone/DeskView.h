#pragma once

#include "DeskLook.h"
#include "ExportJob.h"
#include "FileDialogs.h"
#include "LoudnessMatch.h"
#include "MasterFigures.h"
#include "MatchRow.h"
#include "Player.h"
#include "ReportView.h"
#include "SaveRow.h"
#include "SongHeader.h"
#include "TransportRow.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace ondrel
{
class OndrelEditor;
class OndrelProcessor;
} // namespace ondrel

namespace ondrel::desk
{

/** The main window's content: the song and its figures above the front panel,
    the transport and the loudness-matched A/B below it, "Save master…", and the
    report of the last saved master beside it all (until another song is opened),
    with "Save report…" above it.
*/
class DeskView : public juce::Component,
                 public juce::FileDragAndDropTarget,
                 private juce::Timer
{
public:
    DeskView (OndrelProcessor&, juce::AudioDeviceManager&, juce::PropertiesFile* settings);
    ~DeskView() override;

    /** Opens a song, putting away the last master's report; false (and the reason
        shown in the window) when it cannot be played or a master is being saved.
    */
    bool openSong (const juce::File&);

    /** Starts saving the master of the open song to `target`. */
    void saveMaster (const juce::File& target);

    /** Writes the last master's page (as `ondrel-render SONG MASTER --html` does) to
        `target`, replacing it; false, with the reason in the window, when there is no
        last master or the page cannot be written (nothing is left then).
    */
    bool saveReport (const juce::File& target);

    /** Whether there is a last master whose report "Save report…" can save. */
    bool canSaveReport() const noexcept { return lastPage.isNotEmpty(); }

    /** Brings the window up to date with the player and the background jobs (a timer calls it). */
    void refresh();

    /** Called when another song has been opened. */
    std::function<void()> onSongChanged;

    /** Called once a master has been saved (after the report is shown), or with the reason it was not. */
    std::function<void (bool saved, const juce::String& reason)> onSaveFinished;

    Player& getPlayer() noexcept { return player; }
    const juce::File& getSong() const noexcept { return song; }
    juce::String getStatus() const { return header.getStatus(); }
    juce::String getSaveText() const { return saveRow.getText(); }
    const juce::TextButton& getReportButton() const noexcept { return reportButton; }
    juce::String getFacts() const { return header.getFacts(); }
    bool isSaving() const noexcept { return exporter.isRunning(); }
    const ReportView& getReportView() const noexcept { return report; }
    const MasterFigures& getFigures() const noexcept { return figures; }

    /** What is wrong with the open song though it plays (a damaged file), or empty. */
    const juce::String& getSongWarning() const noexcept { return songWarning; }

    bool isInterestedInFileDrag (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray&, int x, int y) override;
    void fileDragEnter (const juce::StringArray&, int x, int y) override;
    void fileDragExit (const juce::StringArray&) override;

    /** Space plays and pauses. */
    bool keyPressed (const juce::KeyPress&) override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    // Layout: the panel keeps its own size; everything else is placed around it.
    static constexpr int margin = 16;
    static constexpr int headerHeight = 72;
    static constexpr int rowHeight = 30;
    static constexpr int rowGap = 10;
    static constexpr int panelWidth = 714, panelHeight = 360;
    static constexpr int reportTop = margin + 24;
    static constexpr int reportButtonWidth = 130;

    /** Where the front panel sits in the view. */
    static juce::Rectangle<int> panelBounds() { return { margin, margin + headerHeight, panelWidth, panelHeight }; }

    /** The view's size without and with a report. */
    static juce::Rectangle<int> deskBounds();
    static juce::Rectangle<int> withReportBounds();

    /** The audio settings: output device, rate and buffer size, no input, no MIDI; and
        a hint while no output is open. */
    static std::unique_ptr<juce::Component> createAudioSettings (juce::AudioDeviceManager&);

private:
    void addParts();
    void connectParts();
    void timerCallback() override;
    void togglePlay();
    void clearLastMaster();
    void showLastMaster();
    void finishSave (bool saved, const juce::String& reason);
    void updateTransport();
    void updateMeasurement();
    void updateExport();
    void showAbout();
    juce::Rectangle<int> reportHeading() const;

    OndrelProcessor& processor;
    juce::AudioDeviceManager& deviceManager;

    DeskLook look;
    juce::TimeSliceThread readAhead { "song read-ahead" };
    Player player;
    juce::AudioSourcePlayer sourcePlayer;
    LoudnessMatch match;
    ExportJob exporter;
    FileDialogs dialogs;
    juce::File song;
    juce::String songWarning;
    juce::File lastMaster;
    juce::String lastPage; // the last master's report as a page

    SongHeader header;
    std::unique_ptr<OndrelEditor> editor;
    TransportRow transport { player };
    MatchRow matchRow { player, match };
    SaveRow saveRow;
    ReportView report;
    juce::TextButton reportButton { "Save report..." };
    MasterFigures figures;

    BackgroundJob::State shownMatchState = BackgroundJob::State::idle, shownExportState = BackgroundJob::State::idle;
    bool dropHover = false;

    JUCE_DECLARE_NON_COPYABLE (DeskView)
};

} // namespace ondrel::desk
