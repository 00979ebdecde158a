/*
 * Builds the desk window around the plug-in's editor and keeps it current from a 20 Hz timer.
 * Songs arrive through the open dialog or a drop; each goes to the player and starts a loudness
 * measurement, and "Save master…" starts a background export. Each tick polls the player, the
 * measurement and the export, but acts on a job only when its state differs from the one last
 * shown, so each change is handled once. A finished export adds the report on the right and the
 * figures below, enlarging the view; opening another song hides them and shrinks the view back.
 */
#include "DeskView.h"

#include "AudioSettings.h"
#include "DeskArguments.h"
#include "DeskControls.h"
#include "OndrelProcessor.h"
#include "editor/OndrelEditor.h"

#include <OndrelVersion.h>

namespace ondrel::desk
{

namespace
{
    constexpr auto utf8 = &DeskLook::utf8;
}

// Three rows (transport, match, save) of rowHeight plus rowGap sit below the panel, then a margin.
// With the constants this is 714 + 2·16 = 746 wide and 448 + 3·40 + 16 = 584 tall.
juce::Rectangle<int> DeskView::deskBounds()
{
    return { 0, 0, panelWidth + 2 * margin, panelBounds().getBottom() + 3 * (rowHeight + rowGap) + margin };
}

// The report column of ReportView::width and a margin is added on the right. The height is
// whichever is larger: the desk's 584, or reportTop (40) plus the report's preferred height and a
// margin.
juce::Rectangle<int> DeskView::withReportBounds()
{
    const auto height = juce::jmax (deskBounds().getHeight(), reportTop + ReportView::preferredHeight + margin);
    return { 0, 0, deskBounds().getWidth() + ReportView::width + margin, height };
}

std::unique_ptr<juce::Component> DeskView::createAudioSettings (juce::AudioDeviceManager& devices)
{
    return std::make_unique<AudioSettings> (devices);
}

DeskView::DeskView (OndrelProcessor& p, juce::AudioDeviceManager& devices, juce::PropertiesFile* settings)
    : processor (p),
      deviceManager (devices),
      player (p, { &readAhead }),
      dialogs (settings)
{
    // The thread given to the player at construction is started before any song can be loaded into
    // it.
    readAhead.startThread();
    setLookAndFeel (&look);
    addParts();
    connectParts();

    // The source is attached before the callback is registered, so the audio callback always has a
    // source to pull from.
    sourcePlayer.setSource (&player);
    deviceManager.addAudioCallback (&sourcePlayer);

    // the keyboard stays with the desk, so that space always plays and pauses
    setWantsKeyboardFocus (true);
    // setSize calls resized, which dereferences editor, so addParts must already have created it.
    setSize (deskBounds().getWidth(), deskBounds().getHeight());
    updateTransport();
    matchRow.update();
    // Each tick runs refresh, which polls the player and both background jobs.
    startTimerHz (20);
}

DeskView::~DeskView()
{
    // Teardown order matters. The timer stops first so refresh cannot touch parts being
    // dismantled. The audio callback is removed before the source is detached and the player
    // emptied, so the audio thread never reads a player mid-unload. The read-ahead thread stops
    // only after that, and the editor goes before the look-and-feel is cleared.
    stopTimer();
    deviceManager.removeAudioCallback (&sourcePlayer);
    sourcePlayer.setSource (nullptr);
    player.load (nullptr);
    readAhead.stopThread (2000);
    match.stop();
    exporter.stop();
    editor.reset();
    setLookAndFeel (nullptr);
}

/** The parts in the order they overlap: the header, the panel, the rows below it, the report. */
void DeskView::addParts()
{
    addAndMakeVisible (header);
    editor = std::make_unique<OndrelEditor> (processor);
    addAndMakeVisible (*editor);
    addAndMakeVisible (transport);
    addAndMakeVisible (matchRow);
    addAndMakeVisible (saveRow);
    // The report, its button and the figures are added hidden; showLastMaster reveals them once a
    // master has been saved.
    addChildComponent (report);
    reportButton.setButtonText (utf8 (u8"Save report…"));
    leaveKeyboardToDesk ({ &reportButton });
    addChildComponent (reportButton);
    addChildComponent (figures);
}

void DeskView::connectParts()
{
    // Every dialog is asynchronous; its chosen file is passed on to openSong, saveMaster or
    // saveReport later, from the dialog's callback.
    header.onOpen = [this] { dialogs.chooseSong ([this] (const juce::File& file) { openSong (file); }); };
    transport.onPlayPause = [this] { togglePlay(); };
    matchRow.onAudioSettings = [this] { AudioSettings::showDialog (deviceManager, look); };
    matchRow.onAbout = [this] { showAbout(); };
    saveRow.onSave = [this] { dialogs.chooseMaster (song, [this] (const juce::File& target) { saveMaster (target); }); };
    saveRow.onCancel = [this] { exporter.stop(); };
    reportButton.onClick = [this] { dialogs.chooseReport (lastMaster, [this] (const juce::File& target) { saveReport (target); }); };
}

bool DeskView::openSong (const juce::File& file)
{
    // The Open button is disabled while saving, so this guard mainly catches dropped files.
    if (exporter.isRunning())
    {
        header.showStatus (utf8 (u8"A master is being saved: wait for it or “Cancel” it, then open the song"), true);
        return false;
    }

    auto opened = desk::openSong (file);

    // A null reader means the song cannot be played; the reason is shown and nothing changes.
    if (opened.reader == nullptr)
    {
        header.showStatus (opened.error, true);
        return false;
    }

    // The length is read before the reader is moved into the player. For example, 441000 samples
    // at 44100 Hz gives 10 s.
    const auto seconds = static_cast<double> (opened.reader->lengthInSamples) / opened.reader->sampleRate;
    const auto rate = opened.reader->sampleRate;
    const auto channels = static_cast<int> (opened.reader->numChannels);

    song = file;
    songWarning = opened.warning;
    clearLastMaster();
    dialogs.rememberFolder (file.getParentDirectory());
    player.load (std::move (opened.reader));
    player.setLooping (transport.isLooping());
    // shownMatchState is set to running here, so updateMeasurement reacts only when the new
    // measurement leaves that state.
    match.start (file);
    shownMatchState = BackgroundJob::State::running;

    header.showSong (file.getFileName(), seconds, rate, channels);
    // The status is flagged as an error only when the song came with a warning.
    header.showStatus (opened.warning, opened.warning.isNotEmpty());
    updateTransport();
    matchRow.update();
    // Called directly because setSize in clearLastMaster triggers resized only when the size
    // actually changes.
    resized();

    if (onSongChanged != nullptr)
        onSongChanged();

    return true;
}

void DeskView::saveMaster (const juce::File& target)
{
    // Ignored when no song is open or an export is already running.
    if (song == juce::File() || exporter.isRunning())
        return;

    if (target == song)
    {
        saveRow.showText ("The master cannot replace the song itself: choose another name");
        // Reported through finishSave as well, so onSaveFinished hears of this refusal like any
        // other failed save.
        finishSave (false, "the master cannot replace the song itself");
        return;
    }

    exporter.start (song, target);
    // Marking the state as already shown means the start is not treated as a change; updateExport
    // then shows the progress at once instead of at the next tick.
    shownExportState = BackgroundJob::State::running;
    updateExport();
}

bool DeskView::saveReport (const juce::File& target)
{
    if (! canSaveReport())
        return false;

    if (target == song || target == lastMaster)
    {
        saveRow.showText ("The report cannot replace the song or its master: choose another name");
        return false;
    }

    // An empty string from savePage means the page was written.
    if (const auto error = savePage (lastPage, target); error.isNotEmpty())
    {
        saveRow.showText ("Report not saved: " + error);
        return false;
    }

    saveRow.showText (utf8 (u8"Saved the report as ") + target.getFullPathName());
    return true;
}

bool DeskView::isInterestedInFileDrag (const juce::StringArray& files)
{
    // A drag is accepted if any one of its files has a song extension.
    for (const auto& f : files)
        if (FileDialogs::isSongName (f))
            return true;

    return false;
}

void DeskView::fileDragEnter (const juce::StringArray&, int, int)
{
    dropHover = true;
    repaint();
}

void DeskView::fileDragExit (const juce::StringArray&)
{
    dropHover = false;
    repaint();
}

void DeskView::filesDropped (const juce::StringArray& files, int, int)
{
    dropHover = false;
    repaint();

    // Only the first file with a song name is opened; the rest of the drop is ignored.
    for (const auto& f : files)
    {
        if (FileDialogs::isSongName (f))
        {
            openSong (juce::File (f));
            return;
        }
    }
}

bool DeskView::keyPressed (const juce::KeyPress& key)
{
    // Other keys return false so they can reach other handlers.
    if (key != juce::KeyPress::spaceKey)
        return false;

    togglePlay();
    return true;
}

void DeskView::togglePlay()
{
    // With no output device, playing would be silent, so the user is told where to choose one
    // instead.
    if (deviceManager.getCurrentAudioDevice() == nullptr)
    {
        header.showStatus (utf8 (u8"No audio output: choose a device in “Audio settings…”"), true);
        return;
    }

    if (player.isPlaying())
        player.pause();
    else
        player.play();

    updateTransport();
}

void DeskView::paint (juce::Graphics& g)
{
    g.fillAll (DeskLook::background);

    // a thin frame around the panel
    g.setColour (DeskLook::edge);
    // Drawn one pixel outside the panel so the editor, which fills panelBounds, does not cover the
    // frame.
    g.drawRect (panelBounds().expanded (1));

    if (report.isVisible())
    {
        g.setColour (DeskLook::dim);
        g.setFont (DeskLook::monospace (12.0f, true));
        // The heading stops short on the right to leave room for the report button.
        g.drawText ("LAST MASTER  " + lastMaster.getFileName(),
                    reportHeading().withTrimmedRight (reportButtonWidth + rowGap), juce::Justification::centredLeft, true);
    }
}

void DeskView::paintOverChildren (juce::Graphics& g)
{
    // Drawn over the children so the drop frame also shows across the editor.
    if (dropHover)
    {
        g.setColour (DeskLook::accent);
        g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (3.0f), 6.0f, 3.0f);
    }
}

void DeskView::resized()
{
    header.setBounds (margin, margin, panelWidth, headerHeight);
    editor->setBounds (panelBounds());

    // The first row starts rowGap plus 2 px below the panel: y = 448 + 12 = 460 with the
    // constants. The next rows start at 500 and 540.
    const auto row = juce::Rectangle<int> (margin, panelBounds().getBottom() + rowGap + 2, panelWidth, rowHeight);
    transport.setBounds (row);
    matchRow.setBounds (row.translated (0, rowHeight + rowGap));
    saveRow.setBounds (row.translated (0, 2 * (rowHeight + rowGap)));

    // The report starts at the desk's right edge (x = 746) and runs from reportTop down to a
    // margin above the bottom.
    report.setBounds (deskBounds().getRight(), reportTop, ReportView::width, getHeight() - reportTop - margin);
    // A negative trim grows the button upward by half a margin (8 px), beyond the heading row.
    reportButton.setBounds (reportHeading().removeFromRight (reportButtonWidth).withTrimmedTop (-margin / 2));
    // The figures take whatever height lies below the desk. That height is non-zero only when the
    // view with a report is taller than the bare desk.
    figures.setBounds (margin, deskBounds().getBottom(), panelWidth, getHeight() - deskBounds().getBottom() - margin);
}

void DeskView::timerCallback()
{
    refresh();
}

void DeskView::refresh()
{
    updateTransport();
    updateMeasurement();
    updateExport();
}

void DeskView::updateTransport()
{
    transport.update();
    const auto saving = exporter.isRunning();
    saveRow.setEnabledFor (player.hasSong(), saving);
    header.setOpenEnabled (! saving);
}

void DeskView::updateMeasurement()
{
    const auto state = match.getState();
    // Progress is passed on every tick; the state change is handled below only once.
    header.setMeasureProgress (match.getProgress());

    if (state == shownMatchState)
        return;

    shownMatchState = state;
    header.showMeasurement (state, match.getMeasurement());
    matchRow.update();
}

void DeskView::updateExport()
{
    const auto state = exporter.getState();

    // Progress is redrawn on every tick while running; any other state clears it.
    if (state == BackgroundJob::State::running)
        saveRow.showSaving (exporter.getTarget().getFileName(), exporter.getProgress());
    else
        saveRow.clearProgress();

    if (state == shownExportState)
        return;

    shownExportState = state;
    // Re-enables Open and Save now that the export has left the running state.
    updateTransport();
    const auto& result = exporter.getResult();
    saveRow.showOutcome (state, exporter.getTarget(), result.error);

    // The report is shown before finishSave, so onSaveFinished sees it already in place.
    if (state == BackgroundJob::State::finished)
        showLastMaster();

    // Any state other than running ends the save. A cancelled save reports "cancelled"; every
    // other ending reports the result's error.
    if (state != BackgroundJob::State::running)
        finishSave (state == BackgroundJob::State::finished,
                    state == BackgroundJob::State::cancelled ? juce::String ("cancelled") : result.error);
}

juce::Rectangle<int> DeskView::reportHeading() const
{
    // The row from the top margin to 4 px above reportTop. With the constants that is y 16 to 36,
    // right of the desk.
    return { deskBounds().getRight(), margin, ReportView::width, reportTop - margin - 4 };
}

void DeskView::showLastMaster()
{
    lastMaster = exporter.getTarget();
    // The page is kept for saveReport. The button is enabled only when that page is not empty.
    lastPage = exporter.getResult().page;
    reportButton.setEnabled (canSaveReport());
    reportButton.setVisible (true);
    report.setReport (exporter.getResult());
    report.setVisible (true);
    figures.show (exporter.getResult());
    // resized is called again after setSize because the view may already have had this size.
    // Figure visibility is decided afterwards, since it depends on the height that layout gave
    // them.
    setSize (withReportBounds().getWidth(), withReportBounds().getHeight());
    resized();
    figures.setVisible (figures.getHeight() >= MasterFigures::minimumHeight);
    repaint();
}

void DeskView::clearLastMaster()
{
    // the report and figures were of another song's master
    if (! report.isVisible())
        return;

    report.clear();
    report.setVisible (false);
    lastMaster = juce::File();
    lastPage.clear();
    reportButton.setEnabled (false);
    reportButton.setVisible (false);
    figures.clear();
    figures.setVisible (false);
    saveRow.showHint();
    // Shrinks the view back to the bare desk.
    setSize (deskBounds().getWidth(), deskBounds().getHeight());
    repaint();
}

void DeskView::finishSave (bool saved, const juce::String& reason)
{
    if (onSaveFinished != nullptr)
        onSaveFinished (saved, reason);
}

void DeskView::showAbout()
{
    // which name is the product's and which number the release's
    const auto text = juce::String ("Product: ") + version::productName + ", by " + JucePlugin_Manufacturer + "\n"
                    + "Release: " + version::versionAndRevision + "\n"
                    + "App: the mastering desk (" + commandName + ")";
    // Asynchronous, so the desk keeps running while the box is open; the view is passed as its
    // associated component.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, "About", text, "OK", this);
}

} // namespace ondrel::desk
