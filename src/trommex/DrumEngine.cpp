/*
 * Holds the parameter store as one voice-major float array, with each of the eight DrumVoices
 * reading its own kSlotsPerVoice slice. The voices and the lane renderer share one NoiseGenerator.
 * render adds into the caller's buffers: the lane renderer runs the voices side by side, unless
 * the caller asks for the plain path or the lanes return false, in which case each voice renders
 * itself. Voices being choked stay out of that pass and go through scratch buffers and their
 * ChokeFade. After each block the outputs are checked for NaN or infinity, and any runaway
 * switches voices off and zeroes the bad samples.
 */
#include "DrumEngine.h"

#include <algorithm>
#include <new>

#include "DrumDefaults.h"
#include "NonFiniteSamples.h"
#include "RelaxedAccess.h"

using namespace trommex;

DrumEngine::DrumEngine(double sampleRate) : sampleRate(sampleRate) {
  params = new float[kNumParams];
  std::copy(kDefaultParams, kDefaultParams + kNumParams, params);
  for (int i = 0; i < kNumVoices; ++i) {
    // Each voice gets a pointer to its own slice of the store.
    voices[static_cast<size_t>(i)] = std::make_unique<DrumVoice>(params + i * kSlotsPerVoice, this->sampleRate, noise);
    // Makes each voice's filter output match the default Filter value before any block runs.
    voices[static_cast<size_t>(i)]->selectFilter();
  }
  // Created after the voices, because it takes the filled voice array.
  lanes = std::make_unique<DrumLaneRenderer>(voices, noise);
  reserveFrames(kDefaultReservedFrames);
}

DrumEngine::~DrumEngine() {
  delete[] params;
}

void DrumEngine::parameterUpdated(int32_t index) {
  // 100 is the marker that setSampleRate and loadChunk send after changing more than one slot.
  if (index == 100) {
    for (auto& v : voices) v->selectFilter();
    return;
  }
  // Only a Filter slot changes which filter output a voice uses; other slots need no action here.
  if (index >= 0 && index < kNumParams && index % kSlotsPerVoice == kFilter)
    voices[static_cast<size_t>(index / kSlotsPerVoice)]->selectFilter();
}

void DrumEngine::noteOn(int note, int32_t delay, float velocity) {
  for (int i = 0; i < kNumVoices; ++i) {
    if constexpr (kFixedNote) {
      // Only the first voice listed for a note starts, because of the return.
      if (kFixedNotes[i] == note) {
        voices[static_cast<size_t>(i)]->trigger(delay, velocity);
        return;
      }
    } else {
      // trunc(Note x 100), the product in float; a value that cannot be a
      // note (NaN, huge) answers nothing.
      float product = loadRelaxed(params[i * kSlotsPerVoice + kNote]) * 100.0f;
      // Example: Note 0.365 gives 36.5, so note 36. NaN fails both comparisons, and any product in
      // range truncates to 0 to 127. Every voice with a matching note starts, so there is no
      // return.
      if (product > -1.0f && product < 128.0f && static_cast<int>(product) == note)
        voices[static_cast<size_t>(i)]->trigger(delay, velocity);
    }
  }
}

void DrumEngine::trigger(int voice, int32_t delay, float velocity) {
  if (voice < 0 || voice >= kNumVoices) return;
  // Cancels any fade first, so the new hit is neither faded nor switched off by the old choke.
  fades[static_cast<size_t>(voice)].cancel();
  voices[static_cast<size_t>(voice)]->trigger(delay, velocity);
}

void DrumEngine::choke(int voice, int32_t delay) {
  // A silent voice has nothing to fade, so there is no fade to start.
  if (voice < 0 || voice >= kNumVoices || !voices[static_cast<size_t>(voice)]->isActive()) return;
  fades[static_cast<size_t>(voice)].begin(delay, ChokeFade::lengthAt(loadRelaxed(sampleRate)));
}

void DrumEngine::renderBlock(float* out0, float* out1, int32_t n) {
  render(out0, out1, nullptr, n, false);
}

void DrumEngine::renderVoices(float* out0, float* out1, int32_t n) {
  render(out0, out1, nullptr, n, true);
}

void DrumEngine::renderRouted(float* out0, float* out1, float* const (*own)[2], int32_t n) {
  render(out0, out1, own, n, false);
}

void DrumEngine::render(float* out0, float* out1, float* const (*own)[2], int32_t n, bool plain) {
  // A block without a sounding voice adds nothing and needs no check.
  bool sounding = false;
  for (const auto& v : voices) sounding = sounding || v->isActive();
  if (!sounding) return;
  unsigned fading = 0;
  for (int i = 0; i < kNumVoices; ++i)
    if (fades[static_cast<size_t>(i)].active()) fading |= 1u << i;
  // With plain set, the lanes are skipped. The fading mask tells the lanes which voices to leave
  // out, and the fallback loop below skips the same voices.
  if (plain || !lanes->render(out0, out1, n, own, fading))
    for (int i = 0; i < kNumVoices; ++i) {
      if (fading >> i & 1) continue;
      // A voice with a non-null own pair renders there; all others render into the main pair.
      const bool apart = own && own[i][0];
      voices[static_cast<size_t>(i)]->render(apart ? own[i][0] : out0, apart ? own[i][1] : out1, n);
    }
  // Fading voices are added last, on top of whatever the lanes or the loop wrote.
  if (fading) renderFading(fading, out0, out1, own, n);
  bool runaway = NonFiniteSamples::anyIn(out0, out1, n);
  for (int i = 0; own && i < kNumVoices; ++i)
    runaway = runaway || (own[i][0] && NonFiniteSamples::anyIn(own[i][0], own[i][1], n));
  if (runaway) recoverFromRunaway(out0, out1, own, n);
}

void DrumEngine::renderFading(unsigned fading, float* out0, float* out1, float* const (*own)[2], int32_t n) {
  float* const left = scratch.get();
  float* const right = left + scratchFrames;
  for (int i = 0; i < kNumVoices; ++i) {
    if (!(fading >> i & 1)) continue;
    DrumVoice& voice = *voices[static_cast<size_t>(i)];
    ChokeFade& fade = fades[static_cast<size_t>(i)];
    const bool apart = own && own[i][0];
    float* const target0 = apart ? own[i][0] : out0;
    float* const target1 = apart ? own[i][1] : out1;
    for (int32_t done = 0; done < n;) {
      // Blocks longer than the scratch room go in pieces: with 1024 frames of room, n = 1500 runs
      // as 1024, then 476.
      const int32_t piece = std::min(n - done, scratchFrames);
      // The voice adds into its buffers, so scratch must start at zero for the fade to scale only
      // this voice.
      std::fill_n(left, piece, 0.0f);
      std::fill_n(right, piece, 0.0f);
      voice.render(left, right, piece);
      float* const buffers[] = {left, right};
      const bool ended = fade.apply(buffers, 2, piece);
      for (int32_t k = 0; k < piece; ++k) {
        target0[done + k] += left[k];
        target1[done + k] += right[k];
      }
      done += piece;
      // Once the fade ends, the voice is off and the rest of the block would be silence, so the
      // loop stops there.
      if (ended) {
        voice.switchOff();
        break;
      }
    }
  }
}

void DrumEngine::recoverFromRunaway(float* out0, float* out1, float* const (*own)[2], int32_t n) {
  // A voice that ran away shows it in its state (a non-finite envelope has
  // already ended its note, but its filter still holds the damage). When
  // none does, a finite but huge state met a huge level: every voice stops.
  bool found = false;
  for (auto& v : voices)
    if (v->stateRanAway()) {
      v->switchOff();
      found = true;
    }
  // Voices are switched off only after every voice's state has been checked, so one runaway voice
  // does not silence the rest.
  if (!found)
    for (auto& v : voices) v->switchOff();
  // Clears the non-finite samples in every buffer, main and routed, because the check in render
  // looked at all of them.
  NonFiniteSamples::clear(out0, n);
  NonFiniteSamples::clear(out1, n);
  for (int i = 0; own && i < kNumVoices; ++i)
    if (own[i][0]) {
      NonFiniteSamples::clear(own[i][0], n);
      NonFiniteSamples::clear(own[i][1], n);
    }
}

bool DrumEngine::reserveFrames(int32_t frames) {
  // Lanes first. If scratch then fails, the lanes keep their new room and false is still returned.
  if (!lanes->reserve(frames)) return false;
  // Scratch only grows, and a failed allocation leaves the old buffer and its size in place.
  if (frames > scratchFrames) {
    std::unique_ptr<float[]> room(new (std::nothrow) float[2 * static_cast<size_t>(frames)]);
    if (!room) return false;
    scratch = std::move(room);
    scratchFrames = frames;
  }
  return true;
}

int32_t DrumEngine::reservedFrames() const {
  // Reports the lanes' room; scratch may be larger than this but never smaller after a successful
  // reserve.
  return lanes->capacity();
}

void DrumEngine::useWideLanes(bool wide) {
  lanes->useWideKernel(wide);
}

bool DrumEngine::usesWideLanes() const {
  return lanes->usesWideKernel();
}
