/*
 * Lists default service reference levels, parses "NAME=LUFS[:down]" overrides into that list, and
 * computes the gain a service would play a track at.
 */
#include "render/core/StreamingPreview.h"

#include <cmath>
#include <limits>

namespace ondrel::render
{

std::vector<StreamingService> defaultStreamingServices()
{
    return {
        { "Spotify", -14.0, false },
        { "Apple Music", -16.0, false },
        { "YouTube", -14.0, true },
        { "Amazon Music", -14.0, false },
        { "Tidal", -14.0, true },
        { "Deezer", -15.0, false },
    };
}

Status applyStreamingOverride (std::vector<StreamingService>& services, const juce::String& text)
{
    const auto usage = "--reference takes NAME=LUFS or NAME=LUFS:down, e.g. spotify=-14 (got " + text + ")";
    const auto name = text.upToFirstOccurrenceOf ("=", false, false).trim();
    auto value = text.fromFirstOccurrenceOf ("=", false, false).trim();
    const auto downOnly = value.endsWithIgnoreCase (":down");

    if (downOnly)
        value = value.dropLastCharacters (5).trim();

    // "spotify=-14" passes with name "spotify" and value -14; a missing "=", an empty value, other
    // characters, or a value without any digit such as "-" fails.
    if (name.isEmpty() || ! text.containsChar ('=') || value.isEmpty()
        || ! value.containsOnly ("+-.0123456789") || value.retainCharacters ("0123456789").isEmpty())
        return Failure { usage };

    const auto level = value.getDoubleValue();

    // Written negated so that a NaN from the parse fails too.
    if (! (level >= -70.0 && level <= 0.0))
        return Failure { "--reference levels go from -70 to 0 LUFS (got " + text + ")" };

    for (auto& service : services)
    {
        // A name matches ignoring case, or with the service's spaces removed: "applemusic" matches
        // "Apple Music".
        if (service.name.equalsIgnoreCase (name) || service.name.removeCharacters (" ").equalsIgnoreCase (name))
        {
            service.referenceLufs = level;
            // An override can make a service down-only but cannot clear it.
            service.downOnly = service.downOnly || downOnly;
            return {};
        }
    }

    services.push_back ({ name, level, downOnly });
    return {};
}

double playbackGainDb (const StreamingService& service, double integratedLufs) noexcept
{
    if (! std::isfinite (integratedLufs))
        return std::numeric_limits<double>::quiet_NaN();

    // Reference -14 with a track at -9 gives -5 dB; a track at -20 gives +6 dB, or 0 when the
    // service is down-only.
    const auto gain = service.referenceLufs - integratedLufs;
    return service.downOnly ? std::min (gain, 0.0) : gain;
}

} // namespace ondrel::render
