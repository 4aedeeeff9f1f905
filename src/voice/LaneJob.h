// One stretch of frames handed to a lane kernel: up to eight voices side by
// side, their state and block constants in plain arrays (field, then lane),
// the noise states each lane reads, and where their terms go.
#pragma once

#include <cstdint>

struct LaneJob {
  static constexpr int kLanes = 8;

  // What a voice carries from frame to frame. The state-variable filter's
  // notch output is not among them: each half-step makes it afresh.
  enum StateField : int { kOscX, kOscY, kLowOut, kHighOut, kBandOut, kNoiseEnv, kToneEnv, kModEnv, kStateFields };
  // What stays fixed over a block. gain0 and gain1 are the shares of the two
  // outputs, send the reverb share (where there is one); the tap masks hold
  // all one bits in the lanes that listen to that filter output.
  enum ConstantField : int {
    kPitchStep,
    kDm,
    kDt,
    kDn,
    kF,
    kQ,
    kToneVol,
    kNoiseVol,
    kCrush,
    kOutVol,
    kGain0,
    kGain1,
    kSend,
    kTapLow,
    kTapHigh,
    kTapBand,
    kTapNotch,
    kConstantFields
  };
  static constexpr int kTerms = 4;

  float state[kStateFields][kLanes];         // in and out
  float constants[kConstantFields][kLanes];  // in
  const uint32_t* noise[kLanes];             // two states per frame; advanced past the frames run
  float (*terms)[kTerms][kLanes];            // out: one row of terms per frame
  int32_t count;                             // frames to run

  // Noise drawn ahead while the lanes run (see NoiseStream::Ahead).
  uint32_t* aheadOut;
  int32_t aheadRoom;
  uint32_t aheadBefore;
  uint32_t aheadLast;
  int32_t aheadPerFrame;

  // Bit k set: lane k is a voice that renders in this block. Lanes of no
  // voice need not run; a group with one voice reads that voice's noise only.
  int rendering;

  // A block of one voice, in lane 0, adds its terms straight into these
  // outputs (frame i of the run at direct[o][i]), in the order the terms
  // would be summed, instead of leaving them in `terms`: with one voice
  // nothing else is summed into a frame. directTargets = 0: not so.
  float* direct[kTerms];
  int directTargets;
};
