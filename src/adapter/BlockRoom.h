// The room every format's adapter reserves for a host's blocks, and how it
// renders a block longer than that room: one rule for all of them.
//
// A host that tells its longest block before audio runs gets room for it
// (at most kMaxFrames); one that tells nothing gets kFallbackFrames. A block
// past the room is rendered in pieces the instrument takes without
// allocating: other samples than one piece would give (the voices draw
// their noise block by block), but no allocation on the audio thread.
#pragma once

#include <cstdint>

class Instrument;
struct OutputPairs;

class BlockRoom {
 public:
  /// Room reserved while the host has told no block length.
  static constexpr int32_t kFallbackFrames = 8192;
  /// The most room reserved, whatever the host tells.
  static constexpr int32_t kMaxFrames = 65536;

  /// The room for a host's longest block `announced` (0 or less: not told).
  static int32_t framesFor(int64_t announced);

  /// Renders `frames` frames into both outputs: in one piece where the
  /// instrument takes it without allocating, else in pieces that it does.
  static void render(Instrument& instrument, float* left, float* right, int32_t frames);
  /// The same into the main pair and the pairs offered
  /// (Instrument::renderPairs).
  static void render(Instrument& instrument, const OutputPairs& pairs, int32_t frames);
};
