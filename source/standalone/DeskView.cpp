#include "DeskView.h"

#include "DeskArguments.h"
#include "OndrelProcessor.h"
#include "editor/OndrelEditor.h"

#include <OndrelVersion.h>

namespace ondrel::desk
{

namespace
{
    constexpr auto utf8 = &DeskLook::utf8;

    juce::String minutesAndSeconds (double seconds)
    {
        const auto s = juce::jmax (0, static_cast<int> (seconds));
        return juce::String (s / 60) + ":" + juce::String (s % 60).paddedLeft ('0', 2);
    }

    juce::String formatRate (double rate)
    {
        return juce::String (rate / 1000.0, std::fmod (rate, 1000.0) == 0.0 ? 0 : 1) + " kHz";
    }

    const auto lastFolderKey = "lastFolder";
    const auto saveHint = "Saves the master as 24-bit WAV or FLAC, exactly as ondrel-render does";

    /** What to do about having no audio output, or nothing while one is open. */
    juce::String outputHint (juce::AudioDeviceManager& devices)
    {
        if (devices.getCurrentAudioDevice() != nullptr)
            return {};

        for (auto* type : devices.getAvailableDeviceTypes())
            if (! type->getDeviceNames (false).isEmpty())
                return "No audio output is open: choose one above to play songs. Opening, measuring and saving work without.";

        return "No audio output found: connect one (or start the sound server) and open this again. "
               "Opening, measuring and saving songs work without.";
    }

    /** The device selector, with a hint under it while no output is open. */
    class AudioSettings : public juce::Component,
                          private juce::ChangeListener
    {
    public:
        explicit AudioSettings (juce::AudioDeviceManager& d) : devices (d)
        {
            hint.setFont (DeskLook::monospace (12.0f));
            hint.setJustificationType (juce::Justification::topLeft);
            addAndMakeVisible (selector);
            addChildComponent (hint);
            devices.addChangeListener (this);
            selector.setBounds (0, 0, width, 280); // the selector then takes the height it needs
            update();
        }

        ~AudioSettings() override { devices.removeChangeListener (this); }

        void childBoundsChanged (juce::Component* child) override
        {
            if (child == &selector)
                layOut();
        }

    private:
        static constexpr int width = 520;

        void changeListenerCallback (juce::ChangeBroadcaster*) override { update(); }

        void update()
        {
            hint.setText (outputHint (devices), juce::dontSendNotification);
            hint.setVisible (hint.getText().isNotEmpty());
            layOut();
        }

        /** The hint right under the selector's rows in use. */
        void layOut()
        {
            auto rowsBottom = 0;

            for (auto* row : selector.getChildren())
                if (row->isVisible())
                    rowsBottom = juce::jmax (rowsBottom, row->getBottom());

            hint.setBounds (16, rowsBottom + 12, width - 32, hint.isVisible() ? 36 : 0);
            setSize (width, juce::jmax (rowsBottom, hint.getBottom()) + 12);
        }

        juce::AudioDeviceManager& devices;
        // the processor takes no MIDI, and the desk plays songs, not an input
        juce::AudioDeviceSelectorComponent selector { devices, 0, 0, 1, 2, false, false, true, false };
        juce::Label hint;
    };
} // namespace

const juce::StringArray& DeskView::songExtensions()
{
    static const juce::StringArray extensions { ".wav", ".wave", ".aif", ".aiff", ".flac", ".ogg", ".mp3" };
    return extensions;
}

juce::Rectangle<int> DeskView::deskBounds()
{
    return { 0, 0, panelWidth + 2 * margin, panelBounds().getBottom() + 3 * (rowHeight + rowGap) + margin };
}

juce::Rectangle<int> DeskView::withReportBounds()
{
    const auto height = juce::jmax (deskBounds().getHeight(), reportTop + ReportView::preferredHeight + margin);
    return { 0, 0, deskBounds().getWidth() + ReportView::width + margin, height };
}

DeskView::DeskView (OndrelProcessor& p, juce::AudioDeviceManager& devices, juce::PropertiesFile* s)
    : processor (p),
      deviceManager (devices),
      settings (s),
      player (p, { &readAhead })
{
    readAhead.startThread();
    setLookAndFeel (&look);

    openButton.setButtonText (utf8 (u8"Open song…"));
    openButton.onClick = [this] { chooseSong(); };
    addAndMakeVisible (openButton);

    title.setFont (DeskLook::monospace (18.0f, true));
    title.setText ("No song open", juce::dontSendNotification);
    addAndMakeVisible (title);

    facts.setFont (DeskLook::monospace (12.5f));
    facts.setColour (juce::Label::textColourId, DeskLook::dim);
    facts.setText (utf8 (u8"Drop a song here or click “Open song…” (WAV, AIFF, FLAC, Ogg, MP3)"),
                   juce::dontSendNotification);
    addAndMakeVisible (facts);

    status.setFont (DeskLook::monospace (12.5f));
    addChildComponent (status);
    addChildComponent (measureBar);

    editor = std::make_unique<OndrelEditor> (processor);
    addAndMakeVisible (*editor);

    playButton.onClick = [this] { togglePlay(); };
    addAndMakeVisible (playButton);

    positionSlider.setSliderStyle (juce::Slider::LinearBar);
    positionSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    positionSlider.setRange (0.0, 1.0);
    positionSlider.setColour (juce::Slider::trackColourId, DeskLook::accent.withAlpha (0.45f));
    positionSlider.setColour (juce::Slider::backgroundColourId, DeskLook::panel);
    positionSlider.setColour (juce::Slider::textBoxOutlineColourId, DeskLook::edge.brighter (0.2f));
    positionSlider.onValueChange = [this] {
        if (positionSlider.isMouseButtonDown())
            player.seek (static_cast<juce::int64> (positionSlider.getValue() * static_cast<double> (player.getLength())));
    };
    addAndMakeVisible (positionSlider);

    timeLabel.setFont (DeskLook::monospace (13.0f));
    timeLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (timeLabel);

    loopButton.onClick = [this] { player.setLooping (loopButton.getToggleState()); };
    addAndMakeVisible (loopButton);

    matchButton.setToggleState (true, juce::dontSendNotification);
    matchButton.onClick = [this] { updateDryGain(); };
    addAndMakeVisible (matchButton);

    matchLabel.setFont (DeskLook::monospace (12.0f));
    matchLabel.setColour (juce::Label::textColourId, DeskLook::dim);
    addAndMakeVisible (matchLabel);

    settingsButton.setButtonText (utf8 (u8"Audio settings…"));
    settingsButton.onClick = [this] { showAudioSettings(); };
    addAndMakeVisible (settingsButton);
    aboutButton.onClick = [this] { showAbout(); };
    addAndMakeVisible (aboutButton);

    saveButton.setButtonText (utf8 (u8"Save master…"));
    saveButton.onClick = [this] { chooseMaster(); };
    addAndMakeVisible (saveButton);
    exportBar.setTextToDisplay (saveHint);
    addAndMakeVisible (exportBar);
    cancelButton.onClick = [this] { exporter.stop(); };
    addAndMakeVisible (cancelButton);

    addChildComponent (report);
    addChildComponent (figures);

    sourcePlayer.setSource (&player);
    deviceManager.addAudioCallback (&sourcePlayer);

    // the keyboard stays with the desk, so that space always plays and pauses
    for (auto* control : std::initializer_list<juce::Component*> { &openButton, &playButton, &positionSlider, &loopButton,
                                                                   &matchButton, &settingsButton, &aboutButton, &saveButton,
                                                                   &cancelButton })
    {
        control->setWantsKeyboardFocus (false);
        control->setMouseClickGrabsKeyboardFocus (false);
    }

    setWantsKeyboardFocus (true);
    setSize (deskBounds().getWidth(), deskBounds().getHeight());
    updateTransport();
    updateDryGain();
    startTimerHz (20);
}

DeskView::~DeskView()
{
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

bool DeskView::openSong (const juce::File& file)
{
    if (exporter.isRunning())
    {
        showStatus (utf8 (u8"A master is being saved: wait for it or “Cancel” it, then open the song"), true);
        return false;
    }

    auto opened = desk::openSong (file);

    if (opened.reader == nullptr)
    {
        showStatus (opened.error, true);
        return false;
    }

    const auto length = static_cast<double> (opened.reader->lengthInSamples) / opened.reader->sampleRate;
    const auto rate = opened.reader->sampleRate;
    const auto channels = opened.reader->numChannels;

    song = file;
    songWarning = opened.warning;
    clearLastMaster();
    rememberFolder (file.getParentDirectory());
    player.load (std::move (opened.reader));
    player.setLooping (loopButton.getToggleState());
    match.start (file);
    shownMatchState = BackgroundJob::State::running;

    title.setText (file.getFileName(), juce::dontSendNotification);
    facts.setColour (juce::Label::textColourId, DeskLook::dim);
    facts.setText (minutesAndSeconds (length) + utf8 (u8"  ·  ") + formatRate (rate) + utf8 (u8"  ·  ")
                       + (channels == 1 ? "mono" : "stereo") + utf8 (u8"  ·  measuring loudness…"),
                   juce::dontSendNotification);
    measureBar.setVisible (true);
    showStatus (opened.warning, opened.warning.isNotEmpty());
    updateTransport();
    updateDryGain();
    resized();

    if (onSongChanged != nullptr)
        onSongChanged();

    return true;
}

void DeskView::saveMaster (const juce::File& target)
{
    if (song == juce::File() || exporter.isRunning())
        return;

    if (target == song)
    {
        exportBar.setTextToDisplay ("The master cannot replace the song itself: choose another name");
        finishSave (false, "the master cannot replace the song itself");
        return;
    }

    exporter.start (song, target);
    shownExportState = BackgroundJob::State::running;
    updateExport();
}

bool DeskView::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& f : files)
        for (const auto& extension : songExtensions())
            if (f.endsWithIgnoreCase (extension))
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

bool DeskView::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::spaceKey)
        return false;

    togglePlay();
    return true;
}

void DeskView::togglePlay()
{
    if (deviceManager.getCurrentAudioDevice() == nullptr)
    {
        showStatus (utf8 (u8"No audio output: choose a device in “Audio settings…”"), true);
        return;
    }

    if (player.isPlaying())
        player.pause();
    else
        player.play();

    updateTransport();
}

void DeskView::filesDropped (const juce::StringArray& files, int, int)
{
    dropHover = false;
    repaint();

    for (const auto& f : files)
        for (const auto& extension : songExtensions())
            if (f.endsWithIgnoreCase (extension))
            {
                openSong (juce::File (f));
                return;
            }
}

void DeskView::paint (juce::Graphics& g)
{
    g.fillAll (DeskLook::background);

    // a thin frame around the panel, and one around the controls below it
    g.setColour (DeskLook::edge);
    g.drawRect (panelBounds().expanded (1));

    if (report.isVisible())
    {
        g.setColour (DeskLook::dim);
        g.setFont (DeskLook::monospace (12.0f, true));
        g.drawText ("LAST MASTER  " + exporter.getTarget().getFileName(),
                    report.getBounds().withY (margin).withHeight (reportTop - margin - 4), juce::Justification::centredLeft, true);
    }
}

void DeskView::paintOverChildren (juce::Graphics& g)
{
    if (dropHover)
    {
        g.setColour (DeskLook::accent);
        g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (3.0f), 6.0f, 3.0f);
    }
}

void DeskView::resized()
{
    openButton.setBounds (margin, margin + 4, 150, 32);
    const auto text = juce::Rectangle<int> (margin + 166, margin, panelWidth - 166, headerHeight - 8);
    title.setBounds (text.withHeight (26));
    facts.setBounds (text.withTrimmedTop (26).withHeight (20));
    measureBar.setBounds (text.withTrimmedTop (50).withHeight (6).reduced (4, 0));
    status.setBounds (text.withTrimmedTop (46).withHeight (18));
    editor->setBounds (panelBounds());

    auto rows = juce::Rectangle<int> (margin, panelBounds().getBottom() + rowGap + 2, panelWidth, rowHeight);
    auto transport = rows;
    playButton.setBounds (transport.removeFromLeft (90));
    loopButton.setBounds (transport.removeFromRight (80).withTrimmedLeft (12));
    timeLabel.setBounds (transport.removeFromRight (130));
    positionSlider.setBounds (transport.withTrimmedLeft (10).reduced (0, 4));

    auto ab = rows.translated (0, rowHeight + rowGap);
    matchButton.setBounds (ab.removeFromLeft (170));
    aboutButton.setBounds (ab.removeFromRight (70));
    ab.removeFromRight (8);
    settingsButton.setBounds (ab.removeFromRight (150));
    matchLabel.setBounds (ab);

    auto save = rows.translated (0, 2 * (rowHeight + rowGap));
    saveButton.setBounds (save.removeFromLeft (150));
    cancelButton.setBounds (save.removeFromRight (90));
    exportBar.setBounds (save.withTrimmedLeft (10).withTrimmedRight (10));

    report.setBounds (deskBounds().getRight(), reportTop, ReportView::width, getHeight() - reportTop - margin);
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
    const auto hasSong = player.hasSong();
    const auto length = static_cast<double> (player.getLength());
    const auto position = static_cast<double> (player.getPosition());
    const auto rate = juce::jmax (1.0, player.getSongRate());

    playButton.setEnabled (hasSong);
    positionSlider.setEnabled (hasSong);
    playButton.setButtonText (player.isPlaying() ? "Pause" : "Play");

    if (! positionSlider.isMouseButtonDown())
        positionSlider.setValue (hasSong ? position / length : 0.0, juce::dontSendNotification);

    timeLabel.setText (hasSong ? minutesAndSeconds (position / rate) + " / " + minutesAndSeconds (length / rate) : "-:-- / -:--",
                       juce::dontSendNotification);

    const auto saving = exporter.isRunning();
    saveButton.setEnabled (hasSong && ! saving);
    cancelButton.setEnabled (saving);
    openButton.setEnabled (! saving);
}

void DeskView::updateMeasurement()
{
    const auto state = match.getState();
    measureProgress = match.getProgress();

    if (state == shownMatchState)
        return;

    shownMatchState = state;
    measureBar.setVisible (state == BackgroundJob::State::running);

    if (state == BackgroundJob::State::finished)
    {
        const auto& m = match.getMeasurement();
        auto text = facts.getText().upToLastOccurrenceOf (utf8 (u8"  ·  "), false, false) + utf8 (u8"  ·  ");

        if (m.loudnessNote.isNotEmpty())
            text << m.loudnessNote;
        else
            text << formatDecibels (m.input.integratedLufs) << " LUFS, "
                 << formatDecibels (m.input.truePeakDbtp) << " dBTP"
                 << utf8 (u8"  →  master ") << formatDecibels (m.master.integratedLufs) << " LUFS";

        facts.setText (text, juce::dontSendNotification);
    }
    else if (state == BackgroundJob::State::failed)
    {
        facts.setText (facts.getText().upToLastOccurrenceOf (utf8 (u8"  ·  "), false, false), juce::dontSendNotification);
        showStatus ("cannot measure the song: " + match.getMeasurement().error, true);
    }

    updateDryGain();
}

void DeskView::updateExport()
{
    const auto state = exporter.getState();
    exportProgress = state == BackgroundJob::State::running ? exporter.getProgress() : 0.0;

    if (state == BackgroundJob::State::running)
        exportBar.setTextToDisplay (utf8 (u8"Saving ") + exporter.getTarget().getFileName() + utf8 (u8"…  ")
                                    + juce::String (juce::roundToInt (exportProgress * 100.0)) + "%");

    if (state == shownExportState)
        return;

    shownExportState = state;
    updateTransport();
    const auto& result = exporter.getResult();

    if (state == BackgroundJob::State::finished)
        showLastMaster();
    else if (state == BackgroundJob::State::cancelled)
        exportBar.setTextToDisplay ("Cancelled: nothing was saved");
    else if (state == BackgroundJob::State::failed)
        exportBar.setTextToDisplay ("Not saved: " + result.error);

    if (state != BackgroundJob::State::running)
        finishSave (state == BackgroundJob::State::finished,
                    state == BackgroundJob::State::cancelled ? juce::String ("cancelled") : result.error);
}

void DeskView::showLastMaster()
{
    const auto& result = exporter.getResult();
    exportBar.setTextToDisplay (utf8 (u8"Saved ") + exporter.getTarget().getFullPathName());
    report.setReport (result);
    report.setVisible (true);
    figures.show (result);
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
    figures.clear();
    figures.setVisible (false);
    exportBar.setTextToDisplay (saveHint);
    setSize (deskBounds().getWidth(), deskBounds().getHeight());
    repaint();
}

void DeskView::finishSave (bool saved, const juce::String& reason)
{
    if (onSaveFinished != nullptr)
        onSaveFinished (saved, reason);
}

void DeskView::showStatus (const juce::String& message, bool isError)
{
    status.setText (message, juce::dontSendNotification);
    status.setColour (juce::Label::textColourId, isError ? DeskLook::error : DeskLook::dim);
    status.setVisible (message.isNotEmpty());
}

void DeskView::updateDryGain()
{
    const auto measured = match.getState() == BackgroundJob::State::finished;
    const auto gainDb = measured && matchButton.getToggleState() ? match.getGainDb() : 0.0f;
    player.setDryGainDb (gainDb);

    if (! player.hasSong())
        matchLabel.setText ("Panel power switch: master or your mix", juce::dontSendNotification);
    else if (! measured)
        matchLabel.setText (utf8 (u8"Power off: your mix (measuring…)"), juce::dontSendNotification);
    else if (matchButton.getToggleState())
        matchLabel.setText ("Power off: your mix, " + formatDecibels (gainDb, true) + " dB to match",
                            juce::dontSendNotification);
    else
        matchLabel.setText ("Power off: your mix at its own level", juce::dontSendNotification);
}

void DeskView::chooseSong()
{
    chooser = std::make_unique<juce::FileChooser> ("Open a song", lastFolder(),
                                                   "*" + songExtensions().joinIntoString (";*"));
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [this] (const juce::FileChooser& c) {
                              if (c.getResult() != juce::File())
                                  openSong (c.getResult());
                          });
}

void DeskView::chooseMaster()
{
    const auto suggestion = lastFolder().getChildFile (song.getFileNameWithoutExtension() + " master.wav");
    chooser = std::make_unique<juce::FileChooser> ("Save the master", suggestion, "*.wav;*.flac");
    // canSelectFiles lists the existing masters too, not only the folders
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [this] (const juce::FileChooser& c) {
                              auto target = c.getResult();

                              if (target == juce::File())
                                  return;

                              if (! target.hasFileExtension ("wav;flac"))
                                  target = target.withFileExtension ("wav");

                              rememberFolder (target.getParentDirectory());
                              saveMaster (target);
                          });
}

std::unique_ptr<juce::Component> DeskView::createAudioSettings (juce::AudioDeviceManager& devices)
{
    return std::make_unique<AudioSettings> (devices);
}

void DeskView::showAudioSettings()
{
    auto selector = createAudioSettings (deviceManager);
    selector->setLookAndFeel (&look);

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (selector.release());
    options.dialogTitle = "Audio settings";
    options.dialogBackgroundColour = DeskLook::background;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.launchAsync();
}

void DeskView::showAbout()
{
    // which name is the product's and which number the release's
    const auto text = juce::String ("Product: ") + version::productName + ", by " + JucePlugin_Manufacturer + "\n"
                    + "Release: " + version::versionAndRevision + "\n"
                    + "App: the mastering desk (" + commandName + ")";
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, "About", text, "OK", this);
}

juce::File DeskView::lastFolder() const
{
    const auto path = settings != nullptr ? settings->getValue (lastFolderKey) : juce::String();

    if (juce::File::isAbsolutePath (path) && juce::File (path).isDirectory())
        return juce::File (path);

    return juce::File::getSpecialLocation (juce::File::userMusicDirectory);
}

void DeskView::rememberFolder (const juce::File& folder)
{
    if (settings != nullptr)
        settings->setValue (lastFolderKey, folder.getFullPathName());
}

} // namespace ondrel::desk
