#pragma once

#include "BackgroundJob.h"
#include "RenderBridge.h"

namespace ondrel::desk
{

/** "Save master…": renders the whole song to a file in the background, as
    ondrel-render does, and keeps the report and plot for the window.
*/
class ExportJob : public BackgroundJob
{
public:
    ExportJob() : BackgroundJob ("save master") {}
    ~ExportJob() override { stop(); }

    void start (const juce::File& song, const juce::File& target);

    const juce::File& getTarget() const noexcept { return target; }

    /** The outcome, once the state is no longer `running`. */
    const SavedMaster& getResult() const noexcept { return result; }

private:
    juce::String work() override;

    juce::File song, target;
    SavedMaster result;
};

} // namespace ondrel::desk
