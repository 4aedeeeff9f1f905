#include "Reverb.h"

#include <algorithm>
#include <bit>

#include "FourLanes.h"

using namespace reverbtuning;

Reverb::Reverb() {
  // Carve every filter's delay line out of the one block, first side first.
  float* next = delayMemory.data();
  for (int32_t side = 0; side < 2; ++side) {
    const int32_t spread = side * kStereoSpread;
    for (int i = 0; i < kNumCombs; ++i) {
      combs[static_cast<size_t>(side)][static_cast<size_t>(i)].setBuffer(next, kCombLengths[i] + spread);
      next += kCombLengths[i] + spread;
    }
    for (int i = 0; i < kNumAllpasses; ++i) {
      allpasses[static_cast<size_t>(side)][static_cast<size_t>(i)].setBuffer(next, kAllpassLengths[i] + spread);
      next += kAllpassLengths[i] + spread;
    }
  }
  clearBuffers();
}

void Reverb::setSettings(const Settings& settings) {
  roomSize = settings.roomSize;
  damping = settings.damping;
  wetLevel = settings.wetLevel;
  dryLevel = settings.dryLevel;
  width = settings.width;
}

void Reverb::updateSettings() {
  wetSame = (width + 1.0f) * 0.5f * wetLevel;
  wetCross = (1.0f - width) * 0.5f * wetLevel;
  silenceSkippable = zeroInGivesZeroOut();
  inputGain = kInputGain;
  for (auto& side : combs)
    for (auto& comb : side) {
      comb.setFeedback(roomSize);
      comb.setDamping(damping);
    }
}

void Reverb::clearBuffers() {
  silent = true;
  quietFrames = 0;
  skippedFrames = 0;
  for (auto& side : combs)
    for (auto& comb : side) comb.clear();
  for (auto& side : allpasses)
    for (auto& allpass : side) allpass.clear();
}

bool Reverb::holdsRunawayValues() const {
  // An exponent field of 191 or more is a magnitude of 2^64 or more, NaN or
  // infinity; the test on the bits runs without branches over the block.
  constexpr uint32_t kExponent = 0x7F800000u;
  constexpr uint32_t kRunaway = (127u + 64u) << 23;
  uint32_t runaway = 0;
  for (float value : delayMemory)
    runaway |= static_cast<uint32_t>((std::bit_cast<uint32_t>(value) & kExponent) >= kRunaway);
  for (const auto& side : combs)
    for (const auto& comb : side)
      runaway |= static_cast<uint32_t>((std::bit_cast<uint32_t>(comb.getLowpassState()) & kExponent) >= kRunaway);
  return runaway != 0;
}

void Reverb::processFrames(const float* in0, const float* in1, float* out0, float* out1, int32_t n, int32_t stride) {
  // Whatever came in, the filters may hold sound now.
  silent = false;
  quietFrames = 0;
  catchUp();
  for (int32_t i = 0; i < n; ++i) {
    const float input0 = *in0;
    const float input1 = *in1;
    const float x = (input0 + input1) * inputGain;

    // Accumulate the combs in parallel.
    float left = 0.0f;
    float right = 0.0f;
    for (auto& comb : combs[0]) left += comb.process(x);
    for (auto& comb : combs[1]) right += comb.process(x);

    // Then the allpasses in series.
    for (auto& allpass : allpasses[0]) left = allpass.process(left);
    for (auto& allpass : allpasses[1]) right = allpass.process(right);

    *out0 = wetSame * left + dryLevel * input0 + wetCross * right;
    *out1 = wetSame * right + wetCross * left + dryLevel * input1;

    in0 += stride;
    in1 += stride;
    out0 += stride;
    out1 += stride;
  }
}

namespace {

using L = FourLanes;
using F = L::F;

F load(const float* p) {
  return L::load(p);
}
void store(float* p, F x) {
  L::store(p, x);
}

// flushToZero in every lane: +0 where the exponent bits are all zero.
F flush(F x) {
  return L::flushToZero(x);
}

// True when every one of the n samples is +0 or -0.
bool allZero(const float* p, int32_t n) {
  uint32_t bits = 0;
  for (int32_t i = 0; i < n; ++i) bits |= std::bit_cast<uint32_t>(p[i]);
  return (bits & 0x7FFFFFFFu) == 0;
}

}  // namespace

void Reverb::processBlock(const float* in0, const float* in1, float* out0, float* out1, int32_t n, int32_t stride) {
  if (stride != 1) {
    processFrames(in0, in1, out0, out1, n, stride);
    return;
  }
  if (n <= 0) return;
  const bool quiet = allZero(in0, n) && allZero(in1, n);
  if (silent && quiet) {
    // Zeros into silent filters: the wet signal of every frame is +0, the
    // filters keep reading zeros, and only their positions move (once
    // sound comes).
    for (int32_t i = 0; i < n; ++i) {
      const float input0 = in0[i];
      const float input1 = in1[i];
      out0[i] = wetSame * 0.0f + dryLevel * input0 + wetCross * 0.0f;
      out1[i] = wetSame * 0.0f + wetCross * 0.0f + dryLevel * input1;
    }
    skipFrames(n);
    return;
  }
  catchUp();
  silent = false;

  for (int32_t done = 0; done < n;) {
    // A stretch ends before any filter's position wraps.
    int32_t length = std::min(n - done, kStretch);
    for (const auto& side : combs)
      for (const auto& comb : side) length = std::min(length, comb.length - comb.position);
    for (const auto& side : allpasses)
      for (const auto& allpass : side) length = std::min(length, allpass.length - allpass.position);
    processStretch(in0 + done, in1 + done, out0 + done, out1 + done, length);
    done += length;
  }

  // After a while of zeros in, look whether the tail has died away.
  quietFrames = quiet ? quietFrames + n : 0;
  if (quietFrames >= kSilenceCheckFrames) {
    silent = scanForSilence();
    quietFrames = 0;
  }
}

bool Reverb::zeroInGivesZeroOut() const {
  const float wet0 = wetSame * 0.0f + dryLevel * 0.0f + wetCross * 0.0f;
  const float wet1 = wetSame * 0.0f + wetCross * 0.0f + dryLevel * 0.0f;
  return std::bit_cast<uint32_t>(wet0) == 0 && std::bit_cast<uint32_t>(wet1) == 0;
}

bool Reverb::skipSilentBlock(int32_t n) {
  if (!silent || n <= 0 || !silenceSkippable) return false;
  skipFrames(n);
  return true;
}

void Reverb::skipFrames(int32_t n) {
  // Far below where the sum could overflow: move on now and then.
  skippedFrames += n;
  if (skippedFrames >= (int64_t{1} << 40)) catchUp();
}

void Reverb::advancePositions(int64_t n) {
  // Blocks are mostly shorter than every line: one wrap at most.
  auto advance = [n](int32_t& position, int32_t length) {
    if (n < length) {
      position += static_cast<int32_t>(n);
      if (position >= length) position -= length;
    } else {
      position = static_cast<int32_t>((position + n) % length);
    }
  };
  for (auto& side : combs)
    for (auto& comb : side) advance(comb.position, comb.length);
  for (auto& side : allpasses)
    for (auto& allpass : side) advance(allpass.position, allpass.length);
}

bool Reverb::scanForSilence() const {
  // Zero or flushed on reading: exponent bits all zero.
  uint32_t exponents = 0;
  for (float value : delayMemory) exponents |= std::bit_cast<uint32_t>(value) & 0x7F800000u;
  for (const auto& side : combs)
    for (const auto& comb : side) exponents |= std::bit_cast<uint32_t>(comb.lowpassState) & 0x7F800000u;
  return exponents == 0;
}

// One stretch of n <= kStretch frames, in which no position wraps: every
// filter reads its whole stretch of old samples first (the shortest line is
// far longer than a stretch), then writes its new ones. The combs' low-pass
// filters run four combs to a vector, all sixteen combs in the same pass
// over the frames; everything else runs four frames to a vector. Each sample
// sees the operations of CombFilter::process and AllpassFilter::process in
// their order.
void Reverb::processStretch(const float* in0, const float* in1, float* out0, float* out1, int32_t n) {
  constexpr int kCombs = reverbtuning::kNumCombs;
  constexpr int kGroups = 2 * kCombs / 4;  // groups of four combs, first side first
  float x[kStretch];
  float wet[2][kStretch];
  float read[2 * kCombs][kStretch];
  float written[2 * kCombs][kStretch];
  CombFilter* comb[2 * kCombs];
  for (int j = 0; j < 2 * kCombs; ++j)
    comb[j] = &combs[static_cast<size_t>(j / kCombs)][static_cast<size_t>(j % kCombs)];
  const int32_t whole = n & ~3;

  const F gain = L::splat(inputGain);
  for (int32_t t = 0; t < whole; t += 4) store(x + t, L::mul(L::add(load(in0 + t), load(in1 + t)), gain));
  for (int32_t t = whole; t < n; ++t) x[t] = (in0[t] + in1[t]) * inputGain;

  // Every comb's output, flushed, and each side's sum of them in comb order
  // onto 0.
  for (int side = 0; side < 2; ++side) {
    float* sum = wet[side];
    for (int32_t t = 0; t < n; ++t) sum[t] = 0.0f;
    for (int j = side * kCombs; j < (side + 1) * kCombs; ++j) {
      const float* line = comb[j]->delayLine + comb[j]->position;
      for (int32_t t = 0; t < whole; t += 4) {
        const F o = flush(load(line + t));
        store(read[j] + t, o);
        store(sum + t, L::add(load(sum + t), o));
      }
      for (int32_t t = whole; t < n; ++t) {
        read[j][t] = flushToZero(line[t]);
        sum[t] += read[j][t];
      }
    }
  }

  // The low-pass in each comb's loop, four combs to a vector; the four
  // vectors' chains of dependent steps run side by side.
  F lowpass[kGroups], damping[kGroups], damping1[kGroups], feedback[kGroups];
  for (int g = 0; g < kGroups; ++g) {
    CombFilter* const* c = comb + 4 * g;
    lowpass[g] = L::set(c[0]->lowpassState, c[1]->lowpassState, c[2]->lowpassState, c[3]->lowpassState);
    damping[g] = L::set(c[0]->damping, c[1]->damping, c[2]->damping, c[3]->damping);
    damping1[g] = L::set(c[0]->damping1, c[1]->damping1, c[2]->damping1, c[3]->damping1);
    feedback[g] = L::set(c[0]->feedback, c[1]->feedback, c[2]->feedback, c[3]->feedback);
  }
  auto step = [&](int g, F o, float input) {
    lowpass[g] = flush(L::add(L::mul(o, damping1[g]), L::mul(lowpass[g], damping[g])));
    return L::add(L::splat(input), L::mul(lowpass[g], feedback[g]));
  };
  for (int32_t t = 0; t < whole; t += 4) {
    F r[kGroups][4];
    for (int g = 0; g < kGroups; ++g) {
      // Rows of four frames of one comb become rows of four combs.
      for (int k = 0; k < 4; ++k) r[g][k] = load(read[4 * g + k] + t);
      L::transpose(r[g][0], r[g][1], r[g][2], r[g][3]);
    }
    for (int f = 0; f < 4; ++f)
      for (int g = 0; g < kGroups; ++g) r[g][f] = step(g, r[g][f], x[t + f]);
    for (int g = 0; g < kGroups; ++g) {
      L::transpose(r[g][0], r[g][1], r[g][2], r[g][3]);
      for (int k = 0; k < 4; ++k) store(written[4 * g + k] + t, r[g][k]);
    }
  }
  for (int32_t t = whole; t < n; ++t)
    for (int g = 0; g < kGroups; ++g) {
      float w[4];
      store(w, step(g, L::set(read[4 * g][t], read[4 * g + 1][t], read[4 * g + 2][t], read[4 * g + 3][t]), x[t]));
      for (int k = 0; k < 4; ++k) written[4 * g + k][t] = w[k];
    }
  for (int g = 0; g < kGroups; ++g) {
    float state[4];
    store(state, lowpass[g]);
    for (int k = 0; k < 4; ++k) comb[4 * g + k]->lowpassState = state[k];
  }
  for (int j = 0; j < 2 * kCombs; ++j) {
    std::copy(written[j], written[j] + n, comb[j]->delayLine + comb[j]->position);
    comb[j]->position += n;
    if (comb[j]->position >= comb[j]->length) comb[j]->position = 0;
  }

  // The allpasses in series, four frames to a vector.
  for (int side = 0; side < 2; ++side) {
    float* sum = wet[side];
    for (auto& allpass : allpasses[static_cast<size_t>(side)]) {
      float* line = allpass.delayLine + allpass.position;
      const F allpassFeedback = L::splat(allpass.feedback);
      for (int32_t t = 0; t < whole; t += 4) {
        const F b = flush(load(line + t));
        const F input = load(sum + t);
        store(line + t, L::add(input, L::mul(b, allpassFeedback)));
        store(sum + t, L::sub(b, input));
      }
      for (int32_t t = whole; t < n; ++t) {
        const float b = flushToZero(line[t]);
        line[t] = sum[t] + b * allpass.feedback;
        sum[t] = b - sum[t];
      }
      allpass.position += n;
      if (allpass.position >= allpass.length) allpass.position = 0;
    }
  }

  const F same = L::splat(wetSame), cross = L::splat(wetCross), dry = L::splat(dryLevel);
  for (int32_t t = 0; t < whole; t += 4) {
    const F left = load(wet[0] + t), right = load(wet[1] + t);
    const F input0 = load(in0 + t), input1 = load(in1 + t);
    store(out0 + t, L::add(L::add(L::mul(same, left), L::mul(dry, input0)), L::mul(cross, right)));
    store(out1 + t, L::add(L::add(L::mul(same, right), L::mul(cross, left)), L::mul(dry, input1)));
  }
  for (int32_t t = whole; t < n; ++t) {
    const float left = wet[0][t], right = wet[1][t];
    const float input0 = in0[t], input1 = in1[t];
    out0[t] = wetSame * left + dryLevel * input0 + wetCross * right;
    out1[t] = wetSame * right + wetCross * left + dryLevel * input1;
  }
}
