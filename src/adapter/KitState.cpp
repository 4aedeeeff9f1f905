/*
 * Saves the chunk and then the setup record, and loads either form with every check made before
 * anything changes.
 */
#include "KitState.h"

#include "Instrument.h"

int32_t KitState::size(const Instrument& instrument) {
  return instrument.stateSize() + static_cast<int32_t>(instrument.kitSetup().recordBytes());
}

void KitState::save(Instrument& instrument, uint8_t* bytes) {
  instrument.saveState(bytes);
  instrument.kitSetup().writeRecord(bytes + instrument.stateSize());
}

bool KitState::load(Instrument& instrument, const uint8_t* bytes, int32_t byteSize) {
  const int32_t chunk = instrument.stateSize();
  if (!bytes || (byteSize != chunk && byteSize != size(instrument))) return false;
  KitSetup& setup = instrument.kitSetup();
  KitSetup::Values values = setup.defaultValues();
  // The record is read into a copy and applied only after the chunk has loaded, so a refused chunk
  // or record leaves the setup as it was.
  if (byteSize > chunk && !setup.readRecord(bytes + chunk, static_cast<size_t>(byteSize - chunk), values)) return false;
  if (!instrument.loadState(bytes, chunk)) return false;
  setup.apply(values);
  return true;
}
