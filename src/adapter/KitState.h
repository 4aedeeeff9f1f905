// The state the VST3 and CLAP editions save: the VST 2.4 chunk, exactly as
// that edition saves it, followed by the kit setup's record (KitSetup). A
// state of the chunk alone (saved before there was a setup) loads with the
// default setup; a state whose record is damaged, of another instrument or
// of a later version is refused whole, and the instrument stays as it was.
#pragma once

#include <cstdint>

class Instrument;

class KitState {
 public:
  /// The bytes save writes.
  static int32_t size(const Instrument& instrument);
  /// A consistent copy of the chunk, then the record.
  static void save(Instrument& instrument, uint8_t* bytes);
  /// Loads a chunk alone (and the default setup) or a chunk with its
  /// record; anything else is refused (false) and changes nothing.
  static bool load(Instrument& instrument, const uint8_t* bytes, int32_t byteSize);
};
