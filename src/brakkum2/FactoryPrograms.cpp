/*
 * Holds the four factory programs as one constant table of ProgramRecord, laid out exactly as the
 * bank chunk, and copies them into a bank. Names and values go across unchanged, including the
 * bytes behind a name's terminator, so a new bank's block matches the table byte for byte. Every
 * value in the table already lies within 0 to 1, and each filter mode is exactly 0.0 (low pass) or
 * 1.0 (high pass). That is why nothing here passes through ValueChecks::clampToRange the way
 * loadBank and loadValues do. loadFactoryPrograms is meant, as its declaration says, for a freshly
 * created bank.
 */
#include "FactoryPrograms.h"

#include <algorithm>
#include <cstring>

#include "ProgramBank.h"

using namespace brakkum2;

// "Soft", "Deep", "Goa" and "DEFAULT", in bank layout: the 24-byte name
// field, then the fourteen values of each voice in slot order:
//   pitch, mod depth, mod rate, tone decay, tone volume, noise decay,
//   noise volume, filter mode, cutoff, resonance, crush, reverb send, pan,
//   volume.
// Every decimal is the shortest text of its float, so it converts back to
// exactly the stored bits (0.16999817f is not 0.17f). "DEFAULT" keeps the
// fill bytes it was saved with behind its terminator.
// clang-format off
const ProgramRecord kFactoryPrograms[kNumPrograms] = {
    {"Soft",
     {
         // voice 0
         0.16999817f,  0.2000002f,   0.23999986f,  0.55999976f,  1.0f,         0.0f,         0.43999988f,
         0.0f,         0.31f,        0.0f,         0.0f,         0.074999966f, 0.49999988f,  1.0f,
         // voice 1
         0.24999993f,  0.1450001f,   0.855f,       0.5549997f,   0.8499995f,   0.46499985f,  0.33500016f,
         0.0f,         1.0f,         0.0f,         0.1800007f,   0.10500002f,  0.50999993f,  1.0f,
         // voice 2
         0.0f,         0.0f,         0.0f,         0.0f,         0.0f,         0.0f,         0.6600003f,
         1.0f,         1.0f,         0.27000007f,  0.0f,         0.5400001f,   0.355f,       0.7000003f,
         // voice 3
         0.0f,         0.0f,         0.0f,         0.0f,         0.0f,         0.71999985f,  0.6200005f,
         1.0f,         1.0f,         0.2949999f,   0.0f,         0.5899997f,   0.6599999f,   0.72000027f,
         // voice 4
         0.18000004f,  0.17000009f,  0.7249996f,   0.7899995f,   0.9549996f,   0.0f,         0.14500001f,
         1.0f,         0.10000057f,  0.0f,         0.0f,         0.36500007f,  0.22500014f,  0.9050001f,
         // voice 5
         0.21499993f,  0.19999993f,  0.77999973f,  0.7999997f,   1.0f,         0.0f,         0.15f,
         1.0f,         0.12000003f,  0.0f,         0.0f,         0.37499985f,  0.77000004f,  0.8900001f,
     }},
    {"Deep",
     {
         // voice 0
         0.14999771f,  0.23000014f,  0.34500003f,  0.7599996f,   1.0f,         0.0f,         0.56499976f,
         0.0f,         0.35499996f,  0.0f,         0.0f,         0.0f,         0.5f,         1.0f,
         // voice 1
         0.24999993f,  0.16000015f,  0.855f,       0.5549997f,   1.0f,         0.55499977f,  1.0f,
         0.0f,         1.0f,         0.0f,         0.1800007f,   0.0f,         0.5f,         1.0f,
         // voice 2
         0.0f,         0.0f,         0.0f,         0.0f,         0.0f,         0.3149999f,   0.6600003f,
         1.0f,         1.0f,         0.0f,         1.0f,         0.29500002f,  0.355f,       1.0f,
         // voice 3
         0.0f,         0.0f,         0.0f,         0.0f,         0.0f,         0.71999985f,  0.6200005f,
         1.0f,         1.0f,         0.0f,         1.0f,         0.25499994f,  0.6599999f,   1.0f,
         // voice 4
         0.18499981f,  0.35999998f,  0.0f,         0.3349999f,   0.9549996f,   0.0f,         0.0f,
         1.0f,         0.10000057f,  0.0f,         0.0f,         0.0f,         0.22500014f,  0.9050001f,
         // voice 5
         0.21499993f,  0.32499993f,  0.51999986f,  0.5949999f,   1.0f,         0.0f,         0.0f,
         1.0f,         0.12000003f,  0.0f,         0.0f,         0.0f,         0.77000004f,  0.8900001f,
     }},
    {"Goa",
     {
         // voice 0
         0.1649971f,   0.23000014f,  0.5599996f,   0.8649995f,   1.0f,         0.0f,         0.1450001f,
         0.0f,         0.6900003f,   0.0f,         0.0f,         0.0f,         0.49999988f,  1.0f,
         // voice 1
         0.23499994f,  0.1450001f,   0.855f,       0.5549997f,   1.0f,         0.66499966f,  0.73000026f,
         1.0f,         0.30500054f,  0.0f,         1.0f,         0.22499989f,  0.50999993f,  1.0f,
         // voice 2
         0.0f,         0.0f,         0.0f,         0.0f,         0.0f,         0.0f,         0.6600003f,
         1.0f,         1.0f,         0.27000007f,  0.0f,         0.5400001f,   0.355f,       1.0f,
         // voice 3
         0.0f,         0.0f,         0.0f,         0.0f,         0.0f,         0.7949998f,   0.6200005f,
         1.0f,         1.0f,         0.2949999f,   0.0f,         0.5899997f,   0.6599999f,   1.0f,
         // voice 4
         0.22f,        0.19500008f,  0.78499955f,  0.6499996f,   0.9549996f,   0.0f,         0.0f,
         1.0f,         0.10000057f,  0.0f,         0.0f,         0.07f,        0.22500014f,  0.36000064f,
         // voice 5
         0.29499987f,  0.19499992f,  0.6099999f,   0.65499985f,  1.0f,         0.0f,         0.0f,
         1.0f,         0.12000003f,  0.0f,         0.0f,         0.110000245f, 0.77000004f,  0.46999973f,
     }},
    {{'D', 'E', 'F', 'A', 'U', 'L', 'T', 0, 0, 0, '\xCD', '\xCD', '\xCD', '\xCD', '\xCD', '\xCD', '\xCD', '\xCD', '\xCD', '\xCD', '\xCD', '\xCD', '\xCD', '\xCD'},
     {
         // voice 0
         0.17f,        0.31500006f,  0.0f,         0.79999954f,  1.0f,         0.0f,         0.43999988f,
         0.0f,         0.31f,        0.0f,         1.0f,         0.0f,         0.49999988f,  1.0f,
         // voice 1
         0.20999996f,  0.2950001f,   0.7700001f,   0.7499995f,   0.8499995f,   0.56499976f,  0.64999986f,
         0.0f,         1.0f,         0.0f,         1.0f,         0.0f,         0.50999993f,  1.0f,
         // voice 2
         0.0f,         0.0f,         0.0f,         0.0f,         0.0f,         0.0f,         0.6600003f,
         1.0f,         1.0f,         0.27000007f,  1.0f,         1.0f,         0.355f,       1.0f,
         // voice 3
         0.0f,         0.0f,         0.0f,         0.0f,         0.0f,         0.71999985f,  0.6200005f,
         1.0f,         1.0f,         0.2949999f,   1.0f,         0.5899997f,   0.6599999f,   1.0f,
         // voice 4
         0.12000007f,  0.24000002f,  0.7249996f,   0.7899995f,   0.9549996f,   0.0f,         0.14500001f,
         1.0f,         0.14000057f,  0.0f,         1.0f,         0.0f,         0.35000002f,  1.0f,
         // voice 5
         0.21499993f,  0.3399998f,   0.77999973f,  0.7999997f,   1.0f,         0.0f,         0.15f,
         1.0f,         0.12000003f,  0.0f,         1.0f,         0.53999984f,  0.6100002f,   0.42000055f,
     }},
};
// clang-format on

void loadFactoryPrograms(ProgramBank& bank) {
  // Copies no more records than either side holds. A bank of 8 programs gets the 4 factory records
  // and keeps programs 4 to 7 zero-filled, as its constructor left them. A bank of 2 gets only
  // "Soft" and "Deep", and a bank of 0 copies nothing. The cast gives both arguments of std::min
  // the same type, which it needs to deduce a single template type.
  const int32_t count = std::min(bank.getProgramCount(), static_cast<int32_t>(kNumPrograms));
  // One memcpy of count x 360 bytes moves names and values together, because the table and the
  // bank's block share the ProgramRecord layout; for count 4 that is 1440 bytes. These are plain
  // stores rather than the relaxed per-value stores loadValues makes, so this copy suits a bank
  // that no voice is rendering from yet.
  std::memcpy(bank.getRecords(), kFactoryPrograms, sizeof(ProgramRecord) * static_cast<size_t>(count));
}
