// The stereo pairs a block renders into: the main pair, and the pairs a
// host offers each voice and the reverb return (null where it offers
// none). A voice set to its own output plays into its pair when there is
// one, else into the main pair, so nothing goes silent.
#pragma once

#include <cstdint>

#include "KitSetup.h"

struct OutputPairs {
  float* main[2] = {nullptr, nullptr};
  float* voice[KitSetup::kMaxVoices][2] = {};
  float* reverb[2] = {nullptr, nullptr};

  using Pair = float* [2];
  /// Pair `index` in the order every format lists them: 0 the main pair,
  /// 1 to `voices` the voices', then the reverb return's.
  Pair& at(int index, int voices) { return index == 0 ? main : index <= voices ? voice[index - 1] : reverb; }

  /// The same pairs from frame `frame` on.
  OutputPairs from(int32_t frame) const {
    OutputPairs later = *this;
    auto move = [frame](float*(&pair)[2]) {
      for (float*& channel : pair)
        if (channel) channel += frame;
    };
    move(later.main);
    for (auto& pair : later.voice) move(pair);
    move(later.reverb);
    return later;
  }
};
