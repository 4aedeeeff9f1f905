#include "DrumDefaults.h"

namespace trommex {

// One row per voice. Each decimal is the shortest one that converts to the
// stored 32-bit float.
// Fixed-note build. Pitch, Mod Amt, Mod Rte, Release, Vol, Filter, Cut, Res, Release, Vol, Pan, Crush, Vol
const float kFixedNoteDefaults[kNumVoices * kFixedNoteSlots] = {
    0.17f,  0.075f, 0.0f,      0.695f,     1.0f, 0.0f, 0.340001f, 0.01f, 0.0f,   0.15f,     0.505f, 0.0f, 1.0f,
    0.27f,  0.02f,  0.58f,     0.545f,     1.0f, 0.1f, 0.115001f, 0.0f,  0.475f, 0.35f,     0.51f,  0.0f, 1.0f,
    0.275f, 0.0f,   0.0f,      0.14f,      0.0f, 0.1f, 1.0f,      0.39f, 0.0f,   1.0f,      0.51f,  0.0f, 1.0f,
    0.275f, 0.0f,   0.0f,      0.135f,     0.0f, 0.1f, 1.0f,      0.39f, 0.7f,   0.999999f, 0.51f,  0.0f, 1.0f,
    0.19f,  0.035f, 0.73f,     0.835f,     1.0f, 0.1f, 0.095001f, 0.0f,  0.0f,   0.275f,    0.51f,  0.0f, 1.0f,
    0.215f, 0.04f,  0.815f,    0.799999f,  1.0f, 0.1f, 0.105f,    0.0f,  0.0f,   0.23f,     0.51f,  0.0f, 1.0f,
    0.27f,  0.05f,  0.734999f, 0.794999f,  1.0f, 0.1f, 0.110001f, 0.0f,  0.0f,   0.255f,    0.505f, 0.0f, 0.815f,
    0.33f,  0.055f, 0.755f,    0.795f,     1.0f, 0.1f, 0.110001f, 0.0f,  0.0f,   0.15f,     0.505f, 0.0f, 0.585f,
};
// Per-note build. Pitch, Mod Amt, Mod Rte, Release, Vol, Filter, Cut, Res, Release, Vol, Pan, Crush, Vol, Note
const float kPerNoteDefaults[kNumVoices * kPerNoteSlots] = {
    0.16f,  0.07f,  0.0f,      0.735f,     1.0f, 0.0f, 0.445001f, 0.01f, 0.0f,   0.0f,      0.51f,  0.0f,      1.0f,   0.365f,
    0.27f,  0.025f, 0.315001f, 0.56f,      1.0f, 0.1f, 0.060001f, 0.0f,  0.575f, 0.375f,    0.51f,  0.0f,      1.0f,   0.39f,
    0.21f,  0.0f,   0.0f,      0.245f,     0.0f, 0.1f, 0.775f,    0.09f, 0.16f,  0.53f,     0.505f, 0.0f,      1.0f,   0.425f,
    0.21f,  0.0f,   0.0f,      0.245f,     0.0f, 0.1f, 0.765f,    0.18f, 0.65f,  0.52f,     0.505f, 0.0f,      1.0f,   0.465f,
    0.21f,  0.0f,   0.0f,      0.25f,      0.0f, 0.0f, 0.525f,    0.11f, 0.72f,  0.335001f, 0.51f,  0.295001f, 1.0f,   0.405f,
    0.325f, 0.055f, 0.0f,      0.804999f,  1.0f, 0.1f, 0.125001f, 0.0f,  0.11f,  0.450001f, 0.31f,  0.165001f, 0.715f, 0.455f,
    0.205f, 0.035f, 0.0f,      0.81f,      1.0f, 0.1f, 0.095001f, 0.0f,  0.1f,   0.33f,     0.7f,   0.095f,    1.0f,   0.44f,
    0.21f,  0.13f,  0.0f,      0.804999f,  1.0f, 0.1f, 0.0f,      0.0f,  0.0f,   0.105f,    0.51f,  1.0f,      1.0f,   0.42f,
};

}  // namespace trommex
