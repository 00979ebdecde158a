// The host-level cases (HostLevelCases.h) on the built VST3 bundle.

#include "HostLevelCases.h"
#include "HostTestSupport.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace ondrel::test
{

// Adapts a loaded VST3 plug-in to the HostedPlugin interface that the shared host-level cases
// drive. load wraps the instance from makeInstance, or gives nullptr when there is none. start
// restarts processing at a given rate. Power and bypass map to on/off parameter values. Sessions
// are saved and restored as the component's state bytes.
class Vst3Host final : public HostedPlugin
{
public:
    static constexpr bool takesMono = true;

    static std::unique_ptr<HostedPlugin> load()
    {
        // A null instance makes load return nullptr instead of a host around nothing.
        auto instance = makeInstance();
        return instance != nullptr ? std::make_unique<Vst3Host> (std::move (instance)) : nullptr;
    }

    explicit Vst3Host (std::unique_ptr<host::PluginInstance> instance) : plugin (std::move (instance)) {}

    void start (double sampleRate, int numChannels) override
    {
        // Deactivating first lets a test restart at a new rate. PluginInstance::setActive returns
        // kResultOk at once when the instance is already inactive, so this also passes on the
        // first start.
        EXPECT_EQ (plugin->setActive (false), kResultOk);
        EXPECT_TRUE (startProcessing (*plugin, sampleRate, numChannels, maxBlockSize)) << "refused at " << sampleRate << " Hz";
    }

    unsigned latency() override { return plugin->getLatencySamples(); }

    // setParameter updates the controller and queues the value for the processor, so the change
    // reaches the audio side on the next process call.
    void setPower (bool on) override { plugin->setParameter (powerId, on ? 1.0 : 0.0); }
    // Only an exact 1.0 counts as shown; any value between 0 and 1 reads as off.
    bool powerShown() override { return plugin->getParamNormalized (powerId) == 1.0; }

    void setBypass (bool bypassed) override { plugin->setParameter (bypassId, bypassed ? 1.0 : 0.0); }
    bool bypassShown() override { return plugin->getParamNormalized (bypassId) == 1.0; }

    Channels process (const Channels& block) override
    {
        // The first channel's length is used as the block size, so the whole buffer goes through
        // in one process call. An empty Channels comes back if that call fails.
        return plugin->processBlocks (block, static_cast<int> (block[0].size()));
    }

    std::string saveSession() override
    {
        // A component that refuses getState yields no bytes, so the session is then the empty
        // string.
        const auto state = plugin->getState();
        return { state.begin(), state.end() };
    }

    void restoreSession (const std::string& session) override
    {
        // In VST3, kResultTrue and kResultOk are the same value, so this accepts an ordinary
        // success.
        EXPECT_EQ (plugin->setState ({ session.begin(), session.end() }), kResultTrue);
    }

private:
    std::unique_ptr<host::PluginInstance> plugin;
};

// Runs every case of the HostLevel typed suite with Vst3Host, under the Vst3 prefix.
INSTANTIATE_TYPED_TEST_SUITE_P (Vst3, HostLevel, Vst3Host);

} // namespace ondrel::test
