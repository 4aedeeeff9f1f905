// The kit setup as a saved state brings it: any bytes as the record after a
// good chunk (with its hash made right half the time, so the fields' own
// checks are reached), or as a whole state; then notes on any channel and
// blocks into every pair, with whatever setup loaded.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Instrument.h"
#include "InstrumentBuild.h"
#include "KitSetup.h"
#include "KitState.h"

namespace {

constexpr int32_t kBlock = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::unique_ptr<Instrument> instrument(instrumentBuildWithoutEditor().make(44100.0));
  if (!instrument || !instrument->reserveFrames(kBlock)) return 0;
  const uint8_t mode = data[0];
  ++data;
  --size;

  std::vector<uint8_t> state(static_cast<size_t>(KitState::size(*instrument)));
  KitState::save(*instrument, state.data());
  const size_t chunk = static_cast<size_t>(instrument->stateSize());
  const size_t record = state.size() - chunk;
  size_t used = 0;
  if (mode & 1) {
    // The input as the whole state.
    used = size;
    KitState::load(*instrument, data, static_cast<int32_t>(size));
  } else {
    used = size < record ? size : record;
    for (size_t i = 0; i < used; ++i) state[chunk + i] = data[i];
    if ((mode & 2) && used == record) KitSetup::sealRecord(state.data() + chunk, record);
    KitState::load(*instrument, state.data(), static_cast<int32_t>(chunk + used));
  }

  // Notes from what is left, four bytes each: channel, note, velocity,
  // frame; a block after every fourth.
  const InstrumentDescription& description = instrumentBuildWithoutEditor().description;
  std::vector<float> buffers(2 * static_cast<size_t>(description.outputPairs()) * kBlock);
  OutputPairs pairs;
  for (int p = 0; p < description.outputPairs(); ++p) {
    float* left = buffers.data() + 2 * static_cast<size_t>(p) * kBlock;
    OutputPairs::Pair& pair = pairs.at(p, description.voices);
    pair[0] = left;
    pair[1] = left + kBlock;
  }
  const uint8_t* events = (mode & 1) ? data : data + used;
  const size_t count = ((mode & 1) ? size : size - used) / 4;
  for (size_t e = 0; e < count && e < 256; ++e) {
    const uint8_t* event = events + 4 * e;
    const int velocity = event[2] & 0x7F;
    if (velocity > 0)
      instrument->playNote(static_cast<int>(event[0] % 17) - 1, event[1] & 0x7F, velocity, event[3] % (2 * kBlock));
    if (e % 4 == 3) instrument->renderPairs(pairs, kBlock);
  }
  for (int b = 0; b < 8; ++b) instrument->renderPairs(pairs, kBlock);
  return 0;
}
