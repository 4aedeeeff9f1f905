/*
 * Builds six voices over consecutive kSlotsPerVoice-sized windows of one parameter array. They
 * share a noise generator, a lane renderer and a reverb, and the engine mixes them one block at a
 * time. render clears the outputs and renders the voices that are not fading side by side through
 * the lanes, or one after another when the lanes decline or the plain form is asked for. Choked
 * voices render apart through the scratch buffers with their fade, and the reverb then runs on the
 * send pair and is added into the wet target. Every written pair is then scanned for NaN or
 * infinity, and recoverFromRunaway silences whatever produced it.
 */
#include "Drum2Engine.h"

#include <algorithm>
#include <new>

#include "NonFiniteSamples.h"
#include "RelaxedAccess.h"
#include "ReverbTuning.h"

using namespace brakkum2;

namespace {

// Fixed at compile time, and handed to the reverb again at the start of every block that is not
// skipped as silent.
constexpr Reverb::Settings kReverbSettings = {reverbtuning::kRoomSize, reverbtuning::kDamping, reverbtuning::kWetLevel,
                                              reverbtuning::kDryLevel, reverbtuning::kWidth};

}  // namespace

Drum2Engine::Drum2Engine(double sampleRate, float* params)
    : sampleRate(sampleRate), params(params), reverb(std::make_unique<Reverb>()) {
  // Voice i reads from params + i * kSlotsPerVoice, so voice 2's window starts at 2 *
  // kSlotsPerVoice. The rate passed is the member, not the constructor argument.
  for (int i = 0; i < kNumVoices; ++i)
    voices[static_cast<size_t>(i)] = std::make_unique<Drum2Voice>(params + i * kSlotsPerVoice, this->sampleRate, noise);
  // Built only after every voice exists, because the renderer takes the whole voices array.
  lanes = std::make_unique<Drum2LaneRenderer>(voices, noise);
}

Drum2Engine::~Drum2Engine() = default;

const float* Drum2Engine::getParameters() const {
  return loadRelaxed(params);
}

void Drum2Engine::attachParameters(float* values) {
  storeRelaxed(params, values);
  // Each voice is re-pointed at its own window of the new values, at the same offsets as in the
  // constructor.
  for (int i = 0; i < kNumVoices; ++i) voices[static_cast<size_t>(i)]->attachParameters(values + i * kSlotsPerVoice);
}

void Drum2Engine::parameterUpdated(int32_t index) {
  // Out-of-range indices and slots other than the filter-mode slot are ignored. index /
  // kSlotsPerVoice picks the voice that owns the slot.
  if (index >= 0 && index < kNumParams && index % kSlotsPerVoice == kFilterMode)
    voices[static_cast<size_t>(index / kSlotsPerVoice)]->selectFilter();
}

void Drum2Engine::selectFilters() {
  for (auto& v : voices) v->selectFilter();
}

void Drum2Engine::noteOn(int note, int32_t delay, float velocity) {
  for (int i = 0; i < kNumVoices; ++i)
    if (kVoiceNotes[i] - kEngineNoteOffset == note) {
      // Only the first voice with a matching note starts. Unlike trigger, this path does not
      // cancel a fade that is under way.
      voices[static_cast<size_t>(i)]->trigger(delay, velocity);
      return;
    }
}

void Drum2Engine::trigger(int voice, int32_t delay, float velocity) {
  if (voice < 0 || voice >= kNumVoices) return;
  // Cancelling the fade first keeps a retriggered voice from being faded out by an earlier choke.
  fades[static_cast<size_t>(voice)].cancel();
  voices[static_cast<size_t>(voice)]->trigger(delay, velocity);
}

void Drum2Engine::choke(int voice, int32_t delay) {
  // A voice that is not active is left alone. The fade length follows the sample rate that is
  // current at the moment of the choke.
  if (voice < 0 || voice >= kNumVoices || !voices[static_cast<size_t>(voice)]->isActive()) return;
  fades[static_cast<size_t>(voice)].begin(delay, ChokeFade::lengthAt(loadRelaxed(sampleRate)));
}

bool Drum2Engine::reserveSendBuffers(int32_t frames) {
  // Without room for the lanes the voices render one after another.
  lanes->reserve(frames);
  // The scratch only grows, as one block of four equal stretches. If the allocation fails, the old
  // scratch and its size stay.
  if (frames > scratchFrames) {
    // Without room to fade in, a choked voice stops at once.
    std::unique_ptr<float[]> room(new (std::nothrow) float[4 * static_cast<size_t>(frames)]);
    if (room) {
      scratch = std::move(room);
      scratchFrames = frames;
    }
  }
  // Both send buffers are allocated before either is replaced, so a failure leaves the old pair
  // and the old capacity intact.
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
  render(out0, out1, nullptr, nullptr, n, false);
}

void Drum2Engine::renderBlockPlain(float* out0, float* out1, int32_t n) {
  render(out0, out1, nullptr, nullptr, n, true);
}

void Drum2Engine::renderRouted(float* out0, float* out1, float* const (*own)[2], float* const returnPair[2],
                               int32_t n) {
  render(out0, out1, own, returnPair, n, false);
}

void Drum2Engine::render(float* out0, float* out1, float* const (*own)[2], float* const returnPair[2], int32_t n,
                         bool plain) {
  if (n <= 0) return;
  // Normally the buffers were sized when the host announced its block size;
  // only a longer block than announced allocates here. Without the memory
  // the block plays dry.
  const bool wet = reserveSendBuffers(n);
  float* send0 = wet ? sendLeft.get() : nullptr;
  float* send1 = wet ? sendRight.get() : nullptr;

  std::fill_n(out0, n, 0.0f);
  std::fill_n(out1, n, 0.0f);
  // The wet signal goes to returnPair only when its first pointer is set; otherwise it is added
  // into the main outputs.
  float* const wet0 = returnPair && returnPair[0] ? returnPair[0] : out0;
  float* const wet1 = returnPair && returnPair[0] ? returnPair[1] : out1;
  // The wet pair is cleared only when it is a separate pair, because the outputs were already
  // zeroed.
  if (wet0 != out0) {
    std::fill_n(wet0, n, 0.0f);
    std::fill_n(wet1, n, 0.0f);
  }

  // No voice sounding and the reverb's tail died away: the block is silence,
  // and all the reverb does is move on (its settings never change, so they
  // can wait for the next block with sound).
  bool sounding = false;
  for (const auto& v : voices) sounding = sounding || v->isActive();
  // The silent shortcut is taken only on the vector path, and only when send buffers exist.
  if (!plain && wet && !sounding && reverb->skipSilentBlock(n)) return;

  reverb->setSettings(kReverbSettings);
  reverb->updateSettings();

  if (wet) {
    std::fill_n(send0, n, 0.0f);
    std::fill_n(send1, n, 0.0f);
  }
  // Bit i marks voice i as fading: voices 0 and 3 fading give 0b1001 = 9. The mask is passed to
  // the lanes so they leave those voices out.
  unsigned fading = 0;
  for (int i = 0; i < kNumVoices; ++i)
    if (fades[static_cast<size_t>(i)].active()) fading |= 1u << i;
  if (plain || !lanes->render(n, out0, out1, send0, send1, own, fading))
    for (int i = 0; i < kNumVoices; ++i) {
      // A fading voice is skipped here because renderFading adds it afterwards.
      if (fading >> i & 1) continue;
      const bool apart = own && own[i][0];
      voices[static_cast<size_t>(i)]->render(n, apart ? own[i][0] : out0, apart ? own[i][1] : out1, send0, send1);
    }
  if (fading) renderFading(fading, out0, out1, own, send0, send1, n);
  if (wet) {
    // The plain form processes the reverb frame by frame; the other form processes the whole
    // block.
    if (plain)
      reverb->processFrames(send0, send1, send0, send1, n, 1);
    else
      reverb->processBlock(send0, send1, send0, send1, n, 1);

    for (int32_t i = 0; i < n; ++i) {
      wet0[i] += send0[i];
      wet1[i] += send1[i];
    }
  }
  // Room for the main pair, the wet pair and six voice pairs: 2 * 6 + 4 = 16 pointers, always
  // filled two at a time.
  float* buffers[2 * kNumVoices + 4] = {out0, out1};
  int count = 2;
  if (wet0 != out0) {
    buffers[count++] = wet0;
    buffers[count++] = wet1;
  }
  for (int i = 0; own && i < kNumVoices; ++i)
    if (own[i][0]) {
      buffers[count++] = own[i][0];
      buffers[count++] = own[i][1];
    }
  bool runaway = false;
  // Buffers are checked in pairs, so count is always even.
  for (int b = 0; b < count; b += 2) runaway = runaway || NonFiniteSamples::anyIn(buffers[b], buffers[b + 1], n);
  if (runaway) recoverFromRunaway(buffers, count, n);
}

void Drum2Engine::renderFading(unsigned fading, float* out0, float* out1, float* const (*own)[2], float* send0,
                               float* send1, int32_t n) {
  float* const dry0 = scratch.get();
  float* const dry1 = dry0 + scratchFrames;
  float* const wet0 = dry1 + scratchFrames;
  float* const wet1 = wet0 + scratchFrames;
  for (int i = 0; i < kNumVoices; ++i) {
    if (!(fading >> i & 1)) continue;
    Drum2Voice& voice = *voices[static_cast<size_t>(i)];
    ChokeFade& fade = fades[static_cast<size_t>(i)];
    // Without scratch room, a choked voice stops at once instead of fading.
    if (scratchFrames == 0) {
      fade.cancel();
      voice.switchOff();
      continue;
    }
    const bool apart = own && own[i][0];
    float* const target0 = apart ? own[i][0] : out0;
    float* const target1 = apart ? own[i][1] : out1;
    const bool sends = send0 && send1;
    // The block is worked through in pieces no longer than the scratch: n = 300 with scratchFrames
    // = 256 gives pieces of 256 and 44.
    for (int32_t done = 0; done < n;) {
      const int32_t piece = std::min(n - done, scratchFrames);
      // Cleared for each piece because voice.render adds into its buffers.
      for (float* buffer : {dry0, dry1, wet0, wet1}) std::fill_n(buffer, piece, 0.0f);
      voice.render(piece, dry0, dry1, sends ? wet0 : nullptr, sends ? wet1 : nullptr);
      float* const buffers[] = {dry0, dry1, wet0, wet1};
      // When there are no send buffers, only the two dry buffers are faded.
      const bool ended = fade.apply(buffers, sends ? 4 : 2, piece);
      for (int32_t k = 0; k < piece; ++k) {
        target0[done + k] += dry0[k];
        target1[done + k] += dry1[k];
      }
      if (sends)
        for (int32_t k = 0; k < piece; ++k) {
          send0[done + k] += wet0[k];
          send1[done + k] += wet1[k];
        }
      done += piece;
      // Once the fade has ended, the voice contributes nothing to the rest of the block.
      if (ended) {
        voice.switchOff();
        break;
      }
    }
  }
}

void Drum2Engine::recoverFromRunaway(float* const* buffers, int count, int32_t n) {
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
  // The reverb is cleared when it holds runaway values itself, or when no voice was found to
  // blame.
  if (reverbFound || !voiceFound) reverb->clearBuffers();
  if (!reverbFound && !voiceFound)
    for (auto& v : voices) v->switchOff();
  // After the state is reset, the NaN or infinite samples in every written buffer are cleared.
  for (int b = 0; b < count; ++b) NonFiniteSamples::clear(buffers[b], n);
}
