#include "DrumEngine.h"

#include <algorithm>

#include "DrumDefaults.h"
#include "NonFiniteSamples.h"
#include "RelaxedAccess.h"

using namespace trommex;

DrumEngine::DrumEngine(double sampleRate) : sampleRate(sampleRate) {
  params = new float[kNumParams];
  std::copy(kDefaultParams, kDefaultParams + kNumParams, params);
  for (int i = 0; i < kNumVoices; ++i) {
    voices[static_cast<size_t>(i)] = std::make_unique<DrumVoice>(params + i * kSlotsPerVoice, this->sampleRate, noise);
    voices[static_cast<size_t>(i)]->selectFilter();
  }
  lanes = std::make_unique<DrumLaneRenderer>(voices, noise);
  lanes->reserve(kDefaultReservedFrames);
}

DrumEngine::~DrumEngine() {
  delete[] params;
}

void DrumEngine::parameterUpdated(int32_t index) {
  if (index == 100) {
    for (auto& v : voices) v->selectFilter();
    return;
  }
  if (index >= 0 && index < kNumParams && index % kSlotsPerVoice == kFilter)
    voices[static_cast<size_t>(index / kSlotsPerVoice)]->selectFilter();
}

void DrumEngine::noteOn(int note, int32_t delay, float velocity) {
  for (int i = 0; i < kNumVoices; ++i) {
    if constexpr (kFixedNote) {
      if (kFixedNotes[i] == note) {
        voices[static_cast<size_t>(i)]->trigger(delay, velocity);
        return;
      }
    } else {
      // trunc(Note x 100), the product in float; a value that cannot be a
      // note (NaN, huge) answers nothing.
      float product = loadRelaxed(params[i * kSlotsPerVoice + kNote]) * 100.0f;
      if (product > -1.0f && product < 128.0f && static_cast<int>(product) == note)
        voices[static_cast<size_t>(i)]->trigger(delay, velocity);
    }
  }
}

void DrumEngine::renderBlock(float* out0, float* out1, int32_t n) {
  render(out0, out1, n, false);
}

void DrumEngine::renderVoices(float* out0, float* out1, int32_t n) {
  render(out0, out1, n, true);
}

void DrumEngine::render(float* out0, float* out1, int32_t n, bool plain) {
  // A block without a sounding voice adds nothing and needs no check.
  bool sounding = false;
  for (const auto& v : voices) sounding = sounding || v->isActive();
  if (!sounding) return;
  if (plain || !lanes->render(out0, out1, n))
    for (auto& v : voices) v->render(out0, out1, n);
  if (NonFiniteSamples::anyIn(out0, out1, n)) recoverFromRunaway(out0, out1, n);
}

void DrumEngine::recoverFromRunaway(float* out0, float* out1, int32_t n) {
  // A voice that ran away shows it in its state (a non-finite envelope has
  // already ended its note, but its filter still holds the damage). When
  // none does, a finite but huge state met a huge level: every voice stops.
  bool found = false;
  for (auto& v : voices)
    if (v->stateRanAway()) {
      v->switchOff();
      found = true;
    }
  if (!found)
    for (auto& v : voices) v->switchOff();
  NonFiniteSamples::clear(out0, n);
  NonFiniteSamples::clear(out1, n);
}

bool DrumEngine::reserveFrames(int32_t frames) {
  return lanes->reserve(frames);
}

int32_t DrumEngine::reservedFrames() const {
  return lanes->capacity();
}

void DrumEngine::useWideLanes(bool wide) {
  lanes->useWideKernel(wide);
}

bool DrumEngine::usesWideLanes() const {
  return lanes->usesWideKernel();
}
