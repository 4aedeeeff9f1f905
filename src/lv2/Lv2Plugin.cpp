#include "Lv2Plugin.h"

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "BlockRoom.h"
#include "ValueChecks.h"

namespace {

const void* findFeature(const LV2_Feature* const* features, const char* uri) {
  if (!features) return nullptr;
  for (const LV2_Feature* const* f = features; *f; ++f)
    if ((*f)->URI && std::strcmp((*f)->URI, uri) == 0) return (*f)->data;
  return nullptr;
}

// The block length the host announces through the options feature (the
// maximum, else the nominal one), or 0 when it announces none.
int64_t announcedFrames(const LV2_Options_Option* options, LV2_URID_Map* map) {
  if (!options) return 0;
  const LV2_URID intType = map->map(map->handle, LV2_ATOM__Int);
  const LV2_URID longType = map->map(map->handle, LV2_ATOM__Long);
  const LV2_URID maxKey = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
  const LV2_URID nominalKey = map->map(map->handle, LV2_BUF_SIZE__nominalBlockLength);
  int64_t maximum = 0;
  int64_t nominal = 0;
  for (const LV2_Options_Option* o = options; o->key != 0; ++o) {
    if (o->context != LV2_OPTIONS_INSTANCE || !o->value) continue;
    int64_t value = 0;
    if (o->type == intType && o->size == sizeof(int32_t))
      value = *static_cast<const int32_t*>(o->value);
    else if (o->type == longType && o->size == sizeof(int64_t))
      value = *static_cast<const int64_t*>(o->value);
    else
      continue;
    if (o->key == maxKey) maximum = value;
    if (o->key == nominalKey) nominal = value;
  }
  return maximum > 0 ? maximum : nominal;
}

}  // namespace

LV2_Descriptor Lv2Plugin::entries(const char* uri) {
  LV2_Descriptor descriptor{};
  descriptor.URI = uri;
  descriptor.connect_port = [](LV2_Handle handle, uint32_t port, void* data) {
    static_cast<Lv2Plugin*>(handle)->connect(port, data);
  };
  descriptor.activate = [](LV2_Handle handle) { static_cast<Lv2Plugin*>(handle)->activate(); };
  descriptor.run = [](LV2_Handle handle, uint32_t frames) { static_cast<Lv2Plugin*>(handle)->run(frames); };
  descriptor.deactivate = [](LV2_Handle handle) { static_cast<Lv2Plugin*>(handle)->deactivate(); };
  descriptor.cleanup = [](LV2_Handle handle) { delete static_cast<Lv2Plugin*>(handle); };
  descriptor.extension_data = [](const char*) -> const void* { return nullptr; };
  return descriptor;
}

Lv2Plugin* Lv2Plugin::create(Factory factory, double sampleRate, const LV2_Feature* const* features, bool multi) {
  // A rate the instruments cannot render at gives no instance: one playing
  // at another rate than the host's would be out of tune.
  if (!ValueChecks::isUsableRate(sampleRate)) return nullptr;
  // urid:map is the one feature required: MIDI events are known by their
  // mapped type.
  auto* map = static_cast<LV2_URID_Map*>(const_cast<void*>(findFeature(features, LV2_URID__map)));
  if (!map || !map->map) return nullptr;
  const auto* options = static_cast<const LV2_Options_Option*>(findFeature(features, LV2_OPTIONS__options));
  const int64_t announced = announcedFrames(options, map);
  const int32_t room = BlockRoom::framesFor(announced);
  try {
    std::unique_ptr<Lv2Plugin> plugin(new Lv2Plugin(factory, sampleRate, room,
                                                    map->map(map->handle, LV2_MIDI__MidiEvent),
                                                    map->map(map->handle, LV2_ATOM__beatTime), multi));
    if (!plugin->instrument) return nullptr;
    return plugin.release();
  } catch (...) {
    // Without the memory there is no instance.
    return nullptr;
  }
}

Lv2Plugin::Lv2Plugin(Factory factory, double sampleRate, int32_t room, LV2_URID midiEvent, LV2_URID beatTime,
                     bool multi)
    : factory(factory),
      sampleRate(sampleRate),
      room(room),
      midiEventType(midiEvent),
      beatTimeUnit(beatTime),
      instrument(factory(sampleRate)) {
  if (!instrument) return;
  if (!instrument->reserveFrames(room)) throw std::bad_alloc();
  controlCount = instrument->parameterCount();
  controls = std::make_unique<const float*[]>(static_cast<size_t>(controlCount));
  setupPorts = std::make_unique<Lv2SetupPorts>(instrument->kitSetup(), multi);
}

Lv2Plugin::~Lv2Plugin() = default;

void Lv2Plugin::connect(uint32_t port, void* data) {
  switch (port) {
    case lv2ports::kEvents:
      events = static_cast<const LV2_Atom_Sequence*>(data);
      return;
    case lv2ports::kLeft:
      left = static_cast<float*>(data);
      return;
    case lv2ports::kRight:
      right = static_cast<float*>(data);
      return;
    default: {
      if (port < lv2ports::kFirstControl) return;
      uint32_t k = port - lv2ports::kFirstControl;
      if (k < static_cast<uint32_t>(controlCount)) {
        controls[k] = static_cast<const float*>(data);
        return;
      }
      k -= static_cast<uint32_t>(controlCount);
      if (k < static_cast<uint32_t>(setupPorts->count())) {
        setupControls[k] = static_cast<const float*>(data);
        return;
      }
      k -= static_cast<uint32_t>(setupPorts->count());
      if (k < 2 * static_cast<uint32_t>(setupPorts->extraPairs()))
        pairBuffers[k / 2][k % 2] = static_cast<float*>(data);
    }
  }
}

bool Lv2Plugin::activate() {
  if (!used) return true;
  // Sounding voices, the reverb's tail and the noise start over; the port
  // values reach the new instrument at the next run.
  std::unique_ptr<Instrument> fresh(factory(sampleRate));
  if (!fresh || !fresh->reserveFrames(room)) return false;
  instrument = std::move(fresh);
  used = false;
  return true;
}

void Lv2Plugin::deactivate() {}

void Lv2Plugin::takeControls() {
  for (int32_t i = 0; i < controlCount; ++i) {
    const float* port = controls[i];
    if (!port) continue;
    const float value = *port;
    // Bit for bit: -0 and 0 are different settings to store.
    if (std::bit_cast<uint32_t>(value) != std::bit_cast<uint32_t>(instrument->getParameter(i)))
      instrument->setParameter(i, value);
  }
  KitSetup& setup = instrument->kitSetup();
  for (int k = 0; k < setupPorts->count(); ++k) {
    const float* port = setupControls[k];
    if (!port) continue;
    const Lv2SetupPorts::Port which = setupPorts->at(k);
    if (*port != Lv2SetupPorts::valueOf(setup, which)) Lv2SetupPorts::take(setup, which, *port);
  }
}

void Lv2Plugin::takeNotes(uint32_t frames) {
  if (!events) return;
  // Events stamped in frames are placed; a sequence in beats carries none
  // this plug-in asked for. Hosts fill the unit field unevenly (Ardour 7
  // leaves a number there that is neither), so anything but beats counts as
  // frames.
  if (events->body.unit == beatTimeUnit) return;
  LV2_ATOM_SEQUENCE_FOREACH(events, event) {
    if (event->body.type != midiEventType || event->body.size < 3) continue;
    const auto* message = reinterpret_cast<const uint8_t*>(event + 1);
    const int status = message[0] & 0xF0;
    const int note = message[1] & 0x7F;
    const int velocity = message[2] & 0x7F;
    if (status != LV2_MIDI_MSG_NOTE_ON || velocity == 0) continue;
    const int64_t at = event->time.frames;
    const auto frame = static_cast<int32_t>(std::clamp<int64_t>(at, 0, frames));
    instrument->playNote(message[0] & 0x0F, note, velocity, frame);
  }
}

void Lv2Plugin::run(uint32_t frames) {
  takeControls();
  takeNotes(frames);
  if (!left || !right || frames == 0) {
    // A host that left one output unconnected gets silence in the others,
    // not what the buffers held.
    for (float* out : {left, right})
      if (out) std::fill(out, out + frames, 0.0f);
    for (auto& pair : pairBuffers)
      for (float* out : pair)
        if (out) std::fill(out, out + frames, 0.0f);
    return;
  }
  used = true;
  OutputPairs pairs;
  pairs.main[0] = left;
  pairs.main[1] = right;
  const int voices = instrument->kitSetup().voices();
  for (int p = 0; p < setupPorts->extraPairs(); ++p) {
    OutputPairs::Pair& pair = pairs.at(p + 1, voices);
    pair[0] = pairBuffers[p][0];
    pair[1] = pairBuffers[p][1];
    // Half a pair plays nothing of its own; its one channel gets silence.
    if (!pair[0] || !pair[1])
      for (float*& out : pair) {
        if (out) std::fill(out, out + frames, 0.0f);
        out = nullptr;
      }
  }
  BlockRoom::render(*instrument, pairs, static_cast<int32_t>(frames));
}
