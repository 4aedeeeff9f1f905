/*
 * Wraps DrumEngine as an Instrument. The wrapper guards every value that comes in: sample rates,
 * parameter values, and chunks are checked or clamped before they reach the engine's store. It
 * also clears the output buffers that the engine adds into. Parameters are read and written value
 * by value with loadRelaxed and storeRelaxed, and a change that affects filters is followed by
 * parameterUpdated. The chunk and the state are the store itself, as 4-byte floats in parameter
 * order.
 */
#include "DrumInstrument.h"

#include <cmath>
#include <cstring>
#include <new>

#include "RelaxedAccess.h"
#include "ValueChecks.h"

using namespace trommex;

namespace {

// 1/128: velocity 127 gives 0.9921875.
constexpr float kVelocityScale = 0.0078125f;

}  // namespace

DrumInstrument::DrumInstrument(double sampleRate)
    : engine(std::make_unique<DrumEngine>(ValueChecks::isUsableRate(sampleRate) ? sampleRate : kDefaultSampleRate)) {}

DrumInstrument::~DrumInstrument() = default;

bool DrumInstrument::setSampleRate(double rate) {
  // The engine divides by its rate, and a NaN would stay in the filters for
  // good: it keeps its last usable rate.
  if (!ValueChecks::isUsableRate(rate)) return false;
  // An unchanged rate skips re-selecting every filter.
  if (rate != loadRelaxed(engine->sampleRate)) {
    storeRelaxed(engine->sampleRate, rate);
    engine->parameterUpdated(100);
  }
  return true;
}

double DrumInstrument::getSampleRate() const {
  return loadRelaxed(engine->sampleRate);
}

bool DrumInstrument::reserveFrames(int32_t frames) {
  return engine->reserveFrames(frames);
}

int32_t DrumInstrument::reservedFrames() const {
  return engine->reservedFrames();
}

bool DrumInstrument::setParameter(int32_t index, float value) {
  // NaN or infinity is no setting anyone can mean, and once in the filters
  // it would never leave them.
  if (!std::isfinite(value) || index < 0 || index >= kNumParams) return false;
  // Clamped before storing, so -0.2 is stored as 0.
  storeRelaxed(engine->params[index], ValueChecks::clampToRange(value));
  engine->parameterUpdated(index);
  return true;
}

float DrumInstrument::getParameter(int32_t index) const {
  // Out-of-range indices read as 0 instead of reading outside the store.
  if (index < 0 || index >= kNumParams) return 0.0f;
  return loadRelaxed(engine->params[index]);
}

int DrumInstrument::choiceInUse(int32_t index) const {
  // Only Filter slots have a choice; every other index answers 0.
  if (index < 0 || index >= kNumParams || index % kSlotsPerVoice != kFilter) return 0;
  return engine->voice(index / kSlotsPerVoice).getFilterTap();
}

void DrumInstrument::noteOn(int note, int velocity, int32_t frame) {
  // Velocity 100 becomes 0.78125.
  engine->noteOn(note, frame, static_cast<float>(velocity) * kVelocityScale);
}

void DrumInstrument::render(float* out0, float* out1, int32_t n) {
  // Nothing is written for an empty or negative block.
  if (n <= 0) return;
  // The engine adds into the buffers and returns early when no voice sounds, so they must start at
  // zero.
  std::memset(out0, 0, sizeof(float) * static_cast<size_t>(n));
  std::memset(out1, 0, sizeof(float) * static_cast<size_t>(n));
  engine->renderBlock(out0, out1, n);
}

int DrumInstrument::voiceNote(int voice) const {
  if (voice < 0 || voice >= kNumVoices) return -1;
  if constexpr (kFixedNote) return setup.note(voice);
  // As the engine reads it: trunc(Note x 100), the product in float.
  const float product = loadRelaxed(engine->params[voice * kSlotsPerVoice + kNote]) * 100.0f;
  return product > -1.0f && product < 128.0f ? static_cast<int>(product) : -1;
}

void DrumInstrument::startVoice(int voice, int velocity, int32_t frame) {
  engine->trigger(voice, frame, static_cast<float>(velocity) * kVelocityScale);
}

void DrumInstrument::chokeVoice(int voice, int32_t frame) {
  engine->choke(voice, frame);
}

void DrumInstrument::renderPairs(const OutputPairs& pairs, int32_t n) {
  if (n <= 0) return;
  const RoutedPairs routed = route(pairs, n);
  // With no routed pair, this is exactly the plain render.
  if (!routed.routed) {
    render(pairs.main[0], pairs.main[1], n);
    return;
  }
  std::memset(pairs.main[0], 0, sizeof(float) * static_cast<size_t>(n));
  std::memset(pairs.main[1], 0, sizeof(float) * static_cast<size_t>(n));
  engine->renderRouted(pairs.main[0], pairs.main[1], routed.voice, n);
}

void DrumInstrument::copyChunk(uint8_t* bytes) const {
  for (int i = 0; i < kNumParams; ++i) {
    const float value = loadRelaxed(engine->params[i]);
    // memcpy writes each float at byte 4i without needing any alignment in bytes.
    std::memcpy(bytes + 4 * static_cast<size_t>(i), &value, sizeof(value));
  }
}

bool DrumInstrument::loadChunk(const void* data, int32_t byteSize) {
  if (!data || byteSize != kChunkBytes) return false;
  const auto* bytes = static_cast<const unsigned char*>(data);
  // A chunk holding NaN or infinity is damaged: refused like a wrong size.
  if (!ValueChecks::allFinite(bytes, kNumParams)) return false;
  float values[kNumParams];
  // Copied out to floats, since the bytes may not be aligned for float.
  std::memcpy(values, bytes, sizeof(values));
  for (int i = 0; i < kNumParams; ++i) storeRelaxed(engine->params[i], ValueChecks::clampToRange(values[i]));
  // One re-select after all values are in, instead of one per Filter slot.
  engine->parameterUpdated(100);
  return true;
}

Instrument* DrumInstrument::create(double sampleRate) {
  // nothrow covers only the instrument's own allocation; the engine's allocations in the
  // constructor can still throw std::bad_alloc, which this catch turns into null.
  try {
    return new (std::nothrow) DrumInstrument(sampleRate);
  } catch (...) {
    return nullptr;
  }
}
