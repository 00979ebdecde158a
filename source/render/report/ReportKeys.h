#pragma once

// The field names of the JSON report, for its writer and its reader (see ReportFormat.h).

namespace ondrel::render::json::key
{

inline constexpr const char* format = "format";
inline constexpr const char* version = "version";

// a batch
inline constexpr const char* run = "run";
inline constexpr const char* tracks = "tracks"; // the run's and an album's count, and a batch's list
inline constexpr const char* shard = "shard";
inline constexpr const char* shards = "shards";
inline constexpr const char* analyseOnly = "analyseOnly";
inline constexpr const char* failed = "failed"; // a batch's list, and an album's count
inline constexpr const char* skipped = "skipped";
inline constexpr const char* album = "album"; // a track's album, and the figures of the tracks on their own
inline constexpr const char* albums = "albums";
inline constexpr const char* name = "name";
inline constexpr const char* error = "error";

// a track
inline constexpr const char* index = "index";
inline constexpr const char* input = "input"; // a file, and the input side of figures
inline constexpr const char* output = "output";
inline constexpr const char* plot = "plot";
inline constexpr const char* sampleRate = "sampleRate";
inline constexpr const char* channels = "channels";
inline constexpr const char* lengthSamples = "lengthSamples";
inline constexpr const char* durationSeconds = "durationSeconds";
inline constexpr const char* power = "power";
inline constexpr const char* blockSize = "blockSize";
inline constexpr const char* latencySamples = "latencySamples";
inline constexpr const char* loudness = "loudness";
inline constexpr const char* levelerGainDb = "levelerGainDb";
inline constexpr const char* limiterReductionMaxDb = "limiterReductionMaxDb";
inline constexpr const char* warning = "warning";
inline constexpr const char* loudnessNote = "loudnessNote";
inline constexpr const char* streaming = "streaming";
inline constexpr const char* shortTermPerSecond = "shortTermPerSecond";

// loudness figures
inline constexpr const char* integratedLufs = "integratedLufs";
inline constexpr const char* loudnessRangeLu = "loudnessRangeLu";
inline constexpr const char* samplePeakDbfs = "samplePeakDbfs";
inline constexpr const char* truePeakDbtp = "truePeakDbtp";
inline constexpr const char* spreadLu = "spreadLu";

// a streaming service's row
inline constexpr const char* service = "service";
inline constexpr const char* referenceLufs = "referenceLufs";
inline constexpr const char* downOnly = "downOnly";
inline constexpr const char* inputGainDb = "inputGainDb";
inline constexpr const char* outputGainDb = "outputGainDb";

} // namespace ondrel::render::json::key
