/*
 * Picks the room a host's announced block length gets, and renders a block longer than what the
 * instrument takes without allocating as consecutive pieces, for the main pair and for the routed
 * pairs alike.
 */
#include "BlockRoom.h"

#include <algorithm>

#include "Instrument.h"

int32_t BlockRoom::framesFor(int64_t announced) {
  if (announced <= 0) return kFallbackFrames;
  // For example, an announced 100000 gives 65536.
  return static_cast<int32_t>(std::min<int64_t>(announced, kMaxFrames));
}

void BlockRoom::render(Instrument& instrument, float* left, float* right, int32_t frames) {
  const int32_t whole = instrument.allocationFreeFrames();
  if (whole <= 0 || frames <= whole) {
    instrument.render(left, right, frames);
    return;
  }
  for (int32_t done = 0; done < frames;) {
    const int32_t piece = std::min(frames - done, whole);
    instrument.render(left + done, right + done, piece);
    done += piece;
  }
}

void BlockRoom::render(Instrument& instrument, const OutputPairs& pairs, int32_t frames) {
  const int32_t whole = instrument.allocationFreeFrames();
  const int32_t pieceFrames = whole <= 0 ? frames : whole;
  // When whole is 0 or less, the instrument sets no bound, so the block goes in one piece;
  // otherwise 1000 frames with whole 256 go as 256, 256, 256, 232.
  for (int32_t done = 0; done < frames;) {
    const int32_t piece = std::min(frames - done, pieceFrames);
    instrument.renderPairs(pairs.from(done), piece);
    done += piece;
  }
}
