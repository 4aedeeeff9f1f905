#include "OneShotVoice.h"

#include "RelaxedAccess.h"

void OneShotVoice::chooseFilter(const ParameterSlot& slot, float value) {
  const int choice = slot.selectedChoice(value);
  if (choice >= 0) filterTap.store(choice, std::memory_order_relaxed);
}

void OneShotVoice::start(int32_t delay, float velocity, float pitch) {
  // A host may hand a negative frame offset: the note then starts at once.
  // Clamping here also keeps the countdown in beginBlock from overflowing.
  startDelay = delay < 0 ? 0 : delay;
  pending = true;
  active = true;
  oscX = 0.99f * velocity;
  oscY = 0.0f;
  toneEnv = velocity;
  noiseEnv = velocity;
  // The square is a float product; the rest is worked in double.
  const float pitchSquared = pitch * pitch;
  pitchStep =
      static_cast<float>(static_cast<double>(pitchSquared) * 1000.0 / loadRelaxed(sampleRate) * 6.283185307179586);
}

OneShotVoice::BlockConstants OneShotVoice::makeBlockConstants(float modRate, float toneDecay, float noiseDecay,
                                                              float cutoff, float resonance) const {
  const float k = static_cast<float>(64.0 / loadRelaxed(sampleRate));
  return {decayFactor(modRate, k), decayFactor(toneDecay, k), decayFactor(noiseDecay, k), cutoff * cutoff,
          1.0f - (1.0f - (resonance - 1.0f) * (resonance - 1.0f))};
}

int32_t OneShotVoice::beginBlock(int32_t n) {
  if (!active) return -1;
  if (pending && startDelay - n > 0) {
    startDelay -= n;
    return -1;
  }
  pending = false;
  return startDelay;
}

void OneShotVoice::endBlock() {
  startDelay = 0;

  // An envelope gone NaN or infinite (values far out of range) ends the
  // note too, instead of sounding for ever.
  const float level = toneEnv + noiseEnv;
  if (!(level >= 0.001f && std::isfinite(level))) active = false;
}

bool OneShotVoice::stateRanAway() const {
  return filterRanAway() || runaway(oscX) || runaway(oscY) || runaway(toneEnv) || runaway(noiseEnv) ||
         runaway(modEnv) || runaway(pitchStep);
}

void OneShotVoice::switchOff() {
  active = false;
  pending = false;
  startDelay = 0;
  oscX = oscY = 0.0f;
  toneEnv = noiseEnv = modEnv = 0.0f;
  clearFilter();
}
