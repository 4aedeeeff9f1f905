#include "Drum2Instrument.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "FactoryPrograms.h"
#include "RelaxedAccess.h"
#include "ValueChecks.h"

using namespace brakkum2;

namespace {

// The float nearest to 1/127: velocity 127 gives exactly 1.
constexpr float kVelocityScale = 1.0f / 127.0f;

// False when a bank chunk's values hold NaN or infinity (names may be any
// bytes).
bool bankFinite(const unsigned char* bytes) {
  for (size_t p = 0; p < kNumPrograms; ++p)
    if (!ValueChecks::allFinite(bytes + sizeof(ProgramRecord) * p + offsetof(ProgramRecord, values), kNumParams))
      return false;
  return true;
}

}  // namespace

Drum2Instrument::Drum2Instrument(double sampleRate) {
  bank = std::make_unique<ProgramBank>(kNumPrograms, kNumParams);
  loadFactoryPrograms(*bank);
  engine = std::make_unique<Drum2Engine>(ValueChecks::isUsableRate(sampleRate) ? sampleRate : kDefaultSampleRate,
                                         bank->values(0));
  engine->selectFilters();
}

Drum2Instrument::~Drum2Instrument() = default;

bool Drum2Instrument::setSampleRate(double rate) {
  // The voices divide by the engine's rate, and a NaN would stay in the
  // filters and the reverb for good: the last usable rate stays.
  if (!ValueChecks::isUsableRate(rate)) return false;
  storeRelaxed(engine->sampleRate, rate);
  return true;
}

double Drum2Instrument::getSampleRate() const {
  return loadRelaxed(engine->sampleRate);
}

bool Drum2Instrument::reserveFrames(int32_t frames) {
  return engine->reserveSendBuffers(frames);
}

int32_t Drum2Instrument::reservedFrames() const {
  return engine->getSendCapacity();
}

float* Drum2Instrument::currentValues() {
  return bank->values(loadRelaxed(program));
}

bool Drum2Instrument::setParameter(int32_t index, float value) {
  // NaN or infinity is no setting anyone can mean: ignored altogether.
  if (index < 0 || index >= kNumParams || !std::isfinite(value)) return false;
  value = ValueChecks::clampToRange(value);
  float& stored = currentValues()[index];
  if (loadRelaxed(stored) == value) return false;
  storeRelaxed(stored, value);
  engine->parameterUpdated(index);
  return true;
}

float Drum2Instrument::getParameter(int32_t index) const {
  if (index < 0 || index >= kNumParams) return 0.0f;
  return loadRelaxed(bank->values(loadRelaxed(program))[index]);
}

int Drum2Instrument::choiceInUse(int32_t index) const {
  if (index < 0 || index >= kNumParams || index % kSlotsPerVoice != kFilterMode) return 0;
  return engine->voice(index / kSlotsPerVoice).getFilterTap();
}

void Drum2Instrument::noteOn(int note, int velocity, int32_t frame) {
  engine->noteOn(note - kEngineNoteOffset, frame, static_cast<float>(velocity) * kVelocityScale);
  notesStarted = true;
}

void Drum2Instrument::startVoice(int voice, int velocity, int32_t frame) {
  engine->trigger(voice, frame, static_cast<float>(velocity) * kVelocityScale);
  notesStarted = true;
}

void Drum2Instrument::chokeVoice(int voice, int32_t frame) {
  engine->choke(voice, frame);
}

void Drum2Instrument::cleanReverbAfterNotes() {
  if (notesStarted) {
    notesStarted = false;
    // Values far out of range can drive NaN or infinity into the reverb,
    // where it would circulate for good: a new note starts from a clean one.
    if (engine->getReverb().holdsRunawayValues()) engine->getReverb().clearBuffers();
  }
}

void Drum2Instrument::render(float* out0, float* out1, int32_t n) {
  cleanReverbAfterNotes();
  engine->renderBlock(out0, out1, n);
}

void Drum2Instrument::renderPairs(const OutputPairs& pairs, int32_t n) {
  if (n <= 0) return;
  const RoutedPairs routed = route(pairs, n);
  if (!routed.routed) {
    render(pairs.main[0], pairs.main[1], n);
    return;
  }
  cleanReverbAfterNotes();
  engine->renderRouted(pairs.main[0], pairs.main[1], routed.voice, routed.reverb, n);
}

int32_t Drum2Instrument::getProgram() const {
  return loadRelaxed(program);
}

void Drum2Instrument::setProgram(int32_t index) {
  if (index < 0 || index >= kNumPrograms) return;
  storeRelaxed(program, index);
  engine->attachParameters(bank->values(index));
  engine->selectFilters();
}

void Drum2Instrument::copyBank(uint8_t* bytes) {
  for (int32_t p = 0; p < kNumPrograms; ++p) {
    uint8_t* record = bytes + sizeof(ProgramRecord) * static_cast<size_t>(p);
    std::memcpy(record, bank->record(p).name, kProgramNameSize);
    for (int32_t k = 0; k < kNumParams; ++k) {
      const float value = loadRelaxed(bank->values(p)[k]);
      std::memcpy(record + offsetof(ProgramRecord, values) + 4 * static_cast<size_t>(k), &value, 4);
    }
  }
}

void Drum2Instrument::programName(int32_t index, char name[25]) {
  name[0] = '\0';
  if (index < 0 || index >= kNumPrograms) return;
  const std::string text = programNameText(bank->record(index).name);
  std::memcpy(name, text.c_str(), text.size() + 1);
}

bool Drum2Instrument::loadChunk(const void* data, int32_t byteSize, bool isPreset) {
  if (!data) return false;
  const auto* bytes = static_cast<const unsigned char*>(data);
  // A chunk holding NaN or infinity is damaged: refused like a wrong size.
  if (isPreset && byteSize == kPresetBytes && ValueChecks::allFinite(bytes, kNumParams)) {
    bank->loadValues(loadRelaxed(program), data);
  } else if (byteSize == kBankBytes && bankFinite(bytes)) {
    // A whole bank, whatever the caller called it. The engine keeps pointing
    // at the current program's record, which now holds the loaded values.
    bank->loadBank(data);
  } else {
    return false;
  }
  engine->selectFilters();
  return true;
}

Instrument* Drum2Instrument::create(double sampleRate) {
  try {
    return new (std::nothrow) Drum2Instrument(sampleRate);
  } catch (...) {
    return nullptr;
  }
}
