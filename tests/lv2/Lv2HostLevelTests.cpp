// The host-level cases (HostLevelCases.h) on the built LV2 bundle, through lilv.

#include "HostLevelCases.h"
#include "Lv2TestSupport.h"

namespace ondrel::test
{

using lv2test::builtBundleWorld;
using lv2test::Instance;
using lv2test::makeInstance;
using lv2test::powerUri;
using lv2test::savedPower;
using lv2test::stateAsTurtle;

class Lv2Host final : public HostedPlugin
{
public:
    static constexpr bool takesMono = false;

    static std::unique_ptr<HostedPlugin> load()
    {
        auto plugin = std::make_unique<Lv2Host>();
        return plugin->instance != nullptr ? std::move (plugin) : nullptr;
    }

    /** Instantiated and activated at 48 kHz, as a host does when the plug-in is added. */
    Lv2Host() : instance (makeInstance (rate, maxBlockSize)) {}

    void start (double sampleRate, int numChannels) override
    {
        EXPECT_EQ (numChannels, 2) << "the LV2 is stereo only";

        if (sampleRate == rate)
            return;

        // the rate is fixed at instantiation: a new instance, with the state carried over
        const auto session = saveSession();
        rate = sampleRate;
        instance = makeInstance (rate, maxBlockSize);
        restoreSession (session);
    }

    unsigned latency() override { return static_cast<unsigned> (instance->getLatencyPortValue()); }

    void setPower (bool on) override { instance->setParameter (powerUri, on ? 1.0f : 0.0f); }

    bool powerShown() override
    {
        const auto power = savedPower (*instance);
        EXPECT_TRUE (power.has_value()) << "no power switch in the state";
        return power.value_or (true);
    }

    void setBypass (bool bypassed) override { instance->setEnabled (! bypassed); }
    bool bypassShown() override { return ! instance->isEnabled(); }

    Channels process (const Channels& block) override { return instance->run (block); }

    std::string saveSession() override
    {
        auto* state = instance->saveState();
        auto turtle = stateAsTurtle (state);
        lilv_state_free (state);
        return turtle;
    }

    /** Restored between deactivation and activation, as a host loading a session. */
    void restoreSession (const std::string& session) override
    {
        auto& world = builtBundleWorld();
        auto* state = lilv_state_new_from_string (world.get(), world.urids.getMap(), session.c_str());
        ASSERT_NE (state, nullptr) << session;

        lilv_instance_deactivate (instance->get());
        instance->restoreState (state);
        lilv_instance_activate (instance->get());
        lilv_state_free (state);
    }

private:
    double rate = 48000.0;
    std::unique_ptr<Instance> instance;
};

INSTANTIATE_TYPED_TEST_SUITE_P (Lv2, HostLevel, Lv2Host);

} // namespace ondrel::test
