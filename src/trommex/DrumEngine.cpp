#include "DrumEngine.h"

#include <algorithm>

#include "DrumDefaults.h"
#include "RelaxedAccess.h"

using namespace trommex;

namespace {

// Fixed-note build: the note each voice answers.
constexpr int kFixedNotes[kNumVoices] = {36, 38, 40, 41, 43, 45, 47, 48};

}  // namespace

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

DrumEngine::~DrumEngine() { delete[] params; }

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
  if (!lanes->render(out0, out1, n)) renderVoices(out0, out1, n);
}

void DrumEngine::renderVoices(float* out0, float* out1, int32_t n) {
  for (auto& v : voices) v->render(out0, out1, n);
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
