#include "Drum2Engine.h"

#include <algorithm>
#include <new>

#include "NonFiniteSamples.h"
#include "RelaxedAccess.h"
#include "ReverbTuning.h"

using namespace brakkum2;

namespace {

constexpr Reverb::Settings kReverbSettings = {reverbtuning::kRoomSize, reverbtuning::kDamping, reverbtuning::kWetLevel,
                                              reverbtuning::kDryLevel, reverbtuning::kWidth};

}  // namespace

Drum2Engine::Drum2Engine(double sampleRate, float* params)
    : sampleRate(sampleRate), params(params), reverb(std::make_unique<Reverb>()) {
  for (int i = 0; i < kNumVoices; ++i)
    voices[static_cast<size_t>(i)] = std::make_unique<Drum2Voice>(params + i * kSlotsPerVoice, this->sampleRate, noise);
  lanes = std::make_unique<Drum2LaneRenderer>(voices, noise);
}

Drum2Engine::~Drum2Engine() = default;

const float* Drum2Engine::getParameters() const {
  return loadRelaxed(params);
}

void Drum2Engine::attachParameters(float* values) {
  storeRelaxed(params, values);
  for (int i = 0; i < kNumVoices; ++i) voices[static_cast<size_t>(i)]->attachParameters(values + i * kSlotsPerVoice);
}

void Drum2Engine::parameterUpdated(int32_t index) {
  if (index >= 0 && index < kNumParams && index % kSlotsPerVoice == kFilterMode)
    voices[static_cast<size_t>(index / kSlotsPerVoice)]->selectFilter();
}

void Drum2Engine::selectFilters() {
  for (auto& v : voices) v->selectFilter();
}

void Drum2Engine::noteOn(int note, int32_t delay, float velocity) {
  for (int i = 0; i < kNumVoices; ++i)
    if (kVoiceNotes[i] - kEngineNoteOffset == note) {
      voices[static_cast<size_t>(i)]->trigger(delay, velocity);
      return;
    }
}

bool Drum2Engine::reserveSendBuffers(int32_t frames) {
  // Without room for the lanes the voices render one after another.
  lanes->reserve(frames);
  if (frames <= sendCapacity) return true;
  const auto size = static_cast<size_t>(frames);
  std::unique_ptr<float[]> left(new (std::nothrow) float[size]);
  std::unique_ptr<float[]> right(new (std::nothrow) float[size]);
  if (!left || !right) return false;
  sendLeft = std::move(left);
  sendRight = std::move(right);
  sendCapacity = frames;
  return true;
}

void Drum2Engine::useWideLanes(bool wide) {
  lanes->useWideKernel(wide);
}

bool Drum2Engine::usesWideLanes() const {
  return lanes->usesWideKernel();
}

void Drum2Engine::renderBlock(float* out0, float* out1, int32_t n) {
  render(out0, out1, n, false);
}

void Drum2Engine::renderBlockPlain(float* out0, float* out1, int32_t n) {
  render(out0, out1, n, true);
}

void Drum2Engine::render(float* out0, float* out1, int32_t n, bool plain) {
  if (n <= 0) return;
  // Normally the buffers were sized when the host announced its block size;
  // only a longer block than announced allocates here. Without the memory
  // the block plays dry.
  const bool wet = reserveSendBuffers(n);
  float* send0 = wet ? sendLeft.get() : nullptr;
  float* send1 = wet ? sendRight.get() : nullptr;

  std::fill_n(out0, n, 0.0f);
  std::fill_n(out1, n, 0.0f);

  // No voice sounding and the reverb's tail died away: the block is silence,
  // and all the reverb does is move on (its settings never change, so they
  // can wait for the next block with sound).
  bool sounding = false;
  for (const auto& v : voices) sounding = sounding || v->isActive();
  if (!plain && wet && !sounding && reverb->skipSilentBlock(n)) return;

  reverb->setSettings(kReverbSettings);
  reverb->updateSettings();

  if (wet) {
    std::fill_n(send0, n, 0.0f);
    std::fill_n(send1, n, 0.0f);
  }
  if (plain || !lanes->render(n, out0, out1, send0, send1))
    for (auto& v : voices) v->render(n, out0, out1, send0, send1);
  if (wet) {
    if (plain)
      reverb->processFrames(send0, send1, send0, send1, n, 1);
    else
      reverb->processBlock(send0, send1, send0, send1, n, 1);

    for (int32_t i = 0; i < n; ++i) {
      out0[i] += send0[i];
      out1[i] += send1[i];
    }
  }
  if (NonFiniteSamples::anyIn(out0, out1, n)) recoverFromRunaway(out0, out1, n);
}

void Drum2Engine::recoverFromRunaway(float* out0, float* out1, int32_t n) {
  // What ran away shows it in its state: a voice's oscillator, envelopes or
  // filter, the reverb's lines. When nothing does, a finite but huge signal
  // met a huge level: every voice stops and the reverb starts clean.
  bool voiceFound = false;
  for (auto& v : voices)
    if (v->stateRanAway()) {
      v->switchOff();
      voiceFound = true;
    }
  const bool reverbFound = reverb->holdsRunawayValues();
  if (reverbFound || !voiceFound) reverb->clearBuffers();
  if (!reverbFound && !voiceFound)
    for (auto& v : voices) v->switchOff();
  NonFiniteSamples::clear(out0, n);
  NonFiniteSamples::clear(out1, n);
}
