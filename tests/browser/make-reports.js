// Writes the --json reports of a catalogue's shards, as ondrel-render writes them,
// for the catalogue page's tests: `small` (a handful of tracks whose figures the
// test knows) or `big N` (N tracks in 10 shards, each with a four-minute curve).
// usage: node make-reports.js small|big N OUTDIR
"use strict";
const fs = require("fs");
const path = require("path");

function loudness(lufs, lra, truePeak) {
  return { integratedLufs: lufs, loudnessRangeLu: lra, samplePeakDbfs: truePeak - 0.3, truePeakDbtp: truePeak };
}

function curve(seconds, lufs, seed) {
  const values = [];
  for (let s = 0; s < seconds; ++s) values.push(s < 2 ? null : Math.round((lufs + 4 * Math.sin((s + seed) / 7)) * 10) / 10);
  return values;
}

function track(t) {
  return {
    index: t.index, album: t.album ?? null, input: t.input, output: "masters/" + t.input, plot: null,
    sampleRate: 44100, channels: 2, lengthSamples: 44100 * t.seconds, durationSeconds: t.seconds,
    power: true, blockSize: 512, latencySamples: 0,
    loudness: { input: loudness(t.inLufs, t.lraIn, t.inPeak ?? -3), output: loudness(t.outLufs, t.lraOut, t.truePeak) },
    levelerGainDb: t.gain, limiterReductionMaxDb: t.limiter, warning: t.warning ?? null, loudnessNote: null,
    streaming: [{ service: "Spotify", referenceLufs: -14, downOnly: false, inputGainDb: 0, outputGainDb: 0 }],
    shortTermPerSecond: t.curve === false ? null
      : { input: curve(t.seconds, t.inLufs, t.index), output: curve(t.seconds, t.outLufs, t.index) },
  };
}

const emptyAlbum = { tracks: 0, input: null, output: null, streaming: [] };

function report(runTracks, shard, shards, tracks, failed) {
  return { format: "ondrel-render report", version: 1,
           run: { tracks: runTracks, shard, shards, analyseOnly: false },
           tracks: tracks.map(track), failed, skipped: [], album: emptyAlbum, albums: [] };
}

// what the page test expects of it is in catalogue-page.test.js
function small(dir) {
  const albumA = "A <b>bold</b> & 'quoted'";
  const t = (index, input, album, outLufs, truePeak, lraIn, lraOut, limiter, extra = {}) =>
    Object.assign({ index, input, album, seconds: 30, inLufs: -20, outLufs, truePeak, lraIn, lraOut, gain: 5.5, limiter }, extra);
  const first = [
    t(0, "A/<script>alert(1)</script>.wav", albumA, -14.2, -1.2, 8, 7, 2.1),
    t(1, "A/collapsed \"range\".wav", albumA, -13.5, -1.0, 10, 3, 3.0),
    t(2, "A/limited.wav", albumA, -16.7, -0.3, 6, 5, 12.5),
    t(3, "damaged.wav", null, -9.1, -2.6, 4, 4, 1.0, { warning: "damaged input: decoded as far as 0:12" }),
  ];
  const second = [
    t(5, "narrow.wav", null, -14.0, -1.5, 5, 1, 0.5, { curve: false }),
    t(6, "B/</script><script>alert(2)</script>.wav", "B", -12.0, -0.9, 9, 9, 4.0),
  ];
  const failed = [{ index: 4, album: null, input: "broken.wav", error: "broken.wav: not an audio file <img src=x onerror=alert(3)>" }];
  fs.writeFileSync(path.join(dir, "shard-1.json"), JSON.stringify(report(7, 1, 2, first, []), null, 2));
  fs.writeFileSync(path.join(dir, "shard-2.json"), JSON.stringify(report(7, 2, 2, second, failed), null, 2));
}

function big(count, dir) {
  const shards = 10;
  let seed = 12345;
  const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  for (let shard = 1; shard <= shards; ++shard) {
    const tracks = [], failed = [];
    for (let index = Math.floor((shard - 1) * count / shards); index < Math.floor(shard * count / shards); ++index) {
      const album = index < count * 0.8 ? "Artist " + Math.floor(index / 120) + "/Album " + Math.floor(index / 12) : null;
      const input = (album ?? "singles") + "/" + String(index % 12 + 1).padStart(2, "0") + " track " + index + ".wav";
      if (index % 211 === 7) { failed.push({ index, album, input, error: input + ": not an audio file" }); continue; }
      const lraIn = 2 + 14 * random();
      tracks.push({ index, album, input, seconds: 240, inLufs: -30 + 20 * random(), outLufs: -14 + 2 * (random() - 0.5),
                    truePeak: -1 - 2 * random(), lraIn, lraOut: lraIn * (0.3 + 0.7 * random()), gain: 12 * random(),
                    limiter: 14 * random() * random(), warning: index % 307 === 11 ? "damaged input: decoded as far as 3:02" : null });
    }
    fs.writeFileSync(path.join(dir, "shard-" + shard + ".json"), JSON.stringify(report(count, shard, shards, tracks, failed)));
  }
}

const [kind, count, dir] = process.argv.slice(2);
fs.mkdirSync(dir, { recursive: true });
if (kind === "small") small(dir);
else big(Number(count), dir);
