/*
 * Reads and rewrites the kit setup record that follows the VST 2.4 chunk in a saved state, with
 * the sizes taken from the instrument's description. A state of exactly the chunk's size stands
 * for the default setup. A state of chunk plus one record is parsed. Any other size is refused.
 * write calls read first, so it refuses the same bytes read does.
 */
#include "KitStateBytes.h"

std::unique_ptr<KitSetup> KitStateBytes::setupOf(const InstrumentDescription& description) {
  // The third argument is true only when the description names a return.
  return std::make_unique<KitSetup>(description.voices, description.voiceNotes, description.returnName != nullptr);
}

bool KitStateBytes::read(const InstrumentDescription& description, const std::vector<uint8_t>& state,
                         KitSetup::Values& values, std::string& error) {
  const std::unique_ptr<KitSetup> setup = setupOf(description);
  const auto chunk = static_cast<size_t>(description.stateBytes);
  if (state.size() == chunk) {
    values = setup->defaultValues();
    return true;
  }
  if (state.size() != chunk + setup->recordBytes() ||
      !setup->readRecord(state.data() + chunk, setup->recordBytes(), values)) {
    error = std::string(description.name) + " gave a state of " + std::to_string(state.size()) +
            " bytes, neither its chunk (" + std::to_string(chunk) + ") nor the chunk and a kit setup (" +
            std::to_string(chunk + setup->recordBytes()) + ") it can read";
    return false;
  }
  return true;
}

bool KitStateBytes::write(const InstrumentDescription& description, std::vector<uint8_t>& state,
                          const KitSetup::Values& values, std::string& error) {
  KitSetup::Values held{};
  // This only checks that the bytes are a state; the values read into held are not used.
  if (!read(description, state, held, error)) return false;
  const std::unique_ptr<KitSetup> setup = setupOf(description);
  if (!setup->valid(values)) {
    error = std::string(description.name) + " has no room for this kit setup (a value out of its range)";
    return false;
  }
  setup->apply(values);
  // Resizing drops any old record or makes room for a new one, and leaves the chunk's bytes
  // untouched. For example, a 1000-byte chunk with a 40-byte record ends at 1040 bytes either way.
  state.resize(static_cast<size_t>(description.stateBytes) + setup->recordBytes());
  setup->writeRecord(state.data() + description.stateBytes);
  return true;
}
