// drumrender --stems DIR: the mix and a file per voice (and the reverb
// return) from two instances of the instrument set up alike: one with
// every voice on the main pair (DIR/mix.wav, the render drumrender writes
// without --stems), one with every voice and the return on a pair of its
// own (DIR/voice1.wav and on, DIR/reverb.wav). The stems add up to the mix.
//
// Both instances render block by block into nameless temporary files in
// DIR (FloatSpool), so a plug-in that crashes leaves no part of a file
// behind; once they are done, each file is written whole (OwnedFolder,
// StagedFile), every one at the same gain: --gain, or the gain --normalize
// finds for the mix.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FloatSpool.h"
#include "InstrumentHost.h"
#include "MidiSchedule.h"
#include "OwnedFolder.h"
#include "RenderJob.h"
#include "RenderOptions.h"

class StemRender {
 public:
  struct Stem {
    std::string file;  // "mix.wav", "voice1.wav", "reverb.wav"
    int32_t pair = 0;  // the stems instance's pair; the mix: 0 of the mix instance
    double renderedPeak = 0.0;
    RenderJob::Levels written;
    int64_t nonFinite = 0;
    int64_t firstNonFinite = -1;
  };

  explicit StemRender(const RenderOptions& options);

  /// The stems' names for an instrument: "voice<N>.wav" for its voices,
  /// the reverb return's pair name in lower case ("reverb.wav").
  static std::string fileOf(const InstrumentDescription& description, int32_t pair);

  /// Takes options.stems (made, or empty, or holding only earlier stems).
  bool claim(std::string& error);
  /// Renders `total` frames of `schedule` through both instances: `mix`'s
  /// main pair, and each of pairs 1 on of `apart` (every voice and the
  /// return on its own) as the stem `files` names, in pair order.
  bool render(InstrumentHost& mix, InstrumentHost& apart, const std::vector<std::string>& files, MidiSchedule& schedule,
              int64_t total, std::string& error);
  /// Writes every file; the instruments may be gone by now.
  bool write(std::string& error);

  const std::vector<Stem>& stems() const { return list; }
  const std::string& folder() const { return options.stems; }
  double gainDb() const { return appliedDb; }
  /// --normalize left a mix below the silence line as it was.
  bool belowSilence() const { return quiet; }

 private:
  const RenderOptions& options;
  OwnedFolder out{"drumrender-stems"};
  std::vector<Stem> list;
  std::vector<std::unique_ptr<FloatSpool>> spools;
  int64_t frames = 0;
  double appliedDb = 0.0;
  bool quiet = false;
};
