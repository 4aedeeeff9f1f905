/*
 * Hosts a VST 2 plug-in for the real-time test. load() calls the library's entry point with
 * hostCallback, opens and starts the effect, and lays out the pointer arrays that processReplacing
 * reads. prepare() copies one block's changes and notes, and process() applies them before
 * rendering into the caller's buffers. The callback finds its driver through effect->resvd1, or
 * through the thread-local `creating` while the entry point is still running. The transport then
 * advances by each block's frames.
 */
#include "Vst2AudioPathDriver.h"

namespace {
// The driver the entry point is creating (the callback has no effect yet).
thread_local Vst2AudioPathDriver* creating = nullptr;
}  // namespace

Vst2AudioPathDriver::~Vst2AudioPathDriver() {
  if (!effect) return;
  effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
  effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

VstIntPtr VSTCALLBACK Vst2AudioPathDriver::hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 /*index*/,
                                                        VstIntPtr /*value*/, void* /*ptr*/, float /*opt*/) {
  // Inside the entry point resvd1 is not yet set, so the thread-local `creating` names the driver
  // during that call.
  auto* driver = effect && effect->resvd1 ? reinterpret_cast<Vst2AudioPathDriver*>(effect->resvd1) : creating;
  switch (opcode) {
    case audioMasterVersion:
      return kVstVersion;
    case audioMasterWantMidi:
      return 1;
    case audioMasterGetTime:
      // Hands out the address of the driver's own VstTimeInfo, so answering this request needs no
      // allocation.
      return driver ? reinterpret_cast<VstIntPtr>(&driver->transport) : 0;
    case audioMasterGetSampleRate:
      return driver ? static_cast<VstIntPtr>(driver->rate) : 0;
    case audioMasterGetBlockSize:
      return driver ? driver->blockLength : 0;
    default:
      return 0;
  }
}

bool Vst2AudioPathDriver::load(const std::string& path, double sampleRate, int32_t maxBlock, std::string& error) {
  if (library.load(path) != LoadStatus::loaded) {
    error = path + ": " + library.error();
    return false;
  }
  rate = static_cast<float>(sampleRate);
  blockLength = maxBlock;
  transport.sampleRate = sampleRate;
  transport.tempo = 120.0;
  transport.timeSigNumerator = 4;
  transport.timeSigDenominator = 4;
  transport.flags = kVstTransportPlaying | kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid;
  // `creating` is set only around the entry-point call and is cleared even when that call returns
  // nothing.
  creating = this;
  effect = library.entry()(hostCallback);
  creating = nullptr;
  if (!effect || effect->magic != kEffectMagic) {
    effect = nullptr;
    error = path + ": the entry point returned no effect";
    return false;
  }
  // Set before effOpen so that every later callback finds this driver through the effect itself.
  effect->resvd1 = reinterpret_cast<VstIntPtr>(this);
  effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
  effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, rate);
  effect->dispatcher(effect, effSetBlockSize, 0, maxBlock, nullptr, 0.0f);
  effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);

  const auto frames = static_cast<size_t>(maxBlock);
  silence.assign(frames, 0.0f);
  // Every input channel points at the same zeroed buffer of maxBlock frames, so process() must not
  // be given more frames than that.
  inputs.assign(static_cast<size_t>(effect->numInputs), silence.data());
  outputs.assign(static_cast<size_t>(effect->numOutputs), nullptr);
  // Outputs 0 and 1 are pointed at the caller's buffers in process(); any further outputs write
  // into scratch buffers owned here.
  for (size_t k = 2; k < outputs.size(); ++k) {
    extraOutputs.emplace_back(frames, 0.0f);
    outputs[k] = extraOutputs.back().data();
  }
  // The reserve lets prepare()'s copy avoid reallocating while a block has at most numParams + 16
  // changes.
  pendingChanges.reserve(static_cast<size_t>(effect->numParams) + 16);
  return effect->numOutputs >= 1;
}

void Vst2AudioPathDriver::prepare(const std::vector<ParameterChange>& changes, const std::vector<MidiMessage>& notes) {
  pendingChanges = changes;
  pendingNotes.build(notes);
}

void Vst2AudioPathDriver::process(float* left, float* right, int32_t frames) {
  for (const ParameterChange& change : pendingChanges) effect->setParameter(effect, change.index, change.value);
  if (pendingNotes.size() > 0) effect->dispatcher(effect, effProcessEvents, 0, 0, pendingNotes.events(), 0.0f);
  outputs[0] = left;
  if (outputs.size() > 1) outputs[1] = right;
  effect->processReplacing(effect, inputs.data(), outputs.data(), frames);
  // A plug-in with one output renders mono into left, which is then copied to right.
  if (outputs.size() == 1)
    for (int32_t i = 0; i < frames; ++i) right[i] = left[i];
  transport.samplePos += frames;
  // At the fixed 120 bpm there are two quarters a second, so 48000 frames at 48000 Hz gives a
  // ppqPos of 2.0.
  transport.ppqPos = transport.samplePos / transport.sampleRate * 2.0;
}
