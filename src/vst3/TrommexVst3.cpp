// The VST3 description of a Trommex build: the per-note build or the
// fixed-note build (TROMMEX_FIXED_NOTE=1), each with its own class ID.
#include <new>

#include "DrumEditor.h"
#include "DrumInstrument.h"
#include "DrumSlots.h"
#include "PluginData.h"
#include "Vst3PluginData.h"

namespace {

Instrument* makeTrommex(double sampleRate) {
  try {
    return new (std::nothrow) DrumInstrument(sampleRate);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

Vst3PluginData describeVst3Plugin() {
  const Lv2PluginData lv2 = describePlugin("");
  Vst3PluginData plugin;
  plugin.name = lv2.name;
  // Class IDs: never change once published (hosts keep them in projects).
  if (trommex::kFixedNote) {
    plugin.classId[0] = 0xDC3C6015;
    plugin.classId[1] = 0x55F436B7;
    plugin.classId[2] = 0xC614E3F3;
    plugin.classId[3] = 0xB6FEB82D;
  } else {
    plugin.classId[0] = 0x67900552;
    plugin.classId[1] = 0x4122B5A7;
    plugin.classId[2] = 0xEF75076F;
    plugin.classId[3] = 0x1E6FEF81;
  }
  plugin.parameters = lv2.controls;
  plugin.make = makeTrommex;
  plugin.slots = trommex::kSlots;
  plugin.slotsPerVoice = trommex::kSlotsPerVoice;
  plugin.chunkSize = DrumInstrument::kChunkBytes;
  plugin.saveChunk = [](Instrument& instrument, uint8_t* bytes) {
    static_cast<DrumInstrument&>(instrument).copyChunk(bytes);
  };
  plugin.loadChunk = [](Instrument& instrument, const void* data, int32_t size) {
    return static_cast<DrumInstrument&>(instrument).loadChunk(data, size);
  };
  plugin.makeEditor = [](GuiEditorModel& model) -> GuiEditor* { return new DrumEditor(model); };
  plugin.editorName = [](int index) { return trommex::kShortNames[index % trommex::kSlotsPerVoice]; };
  return plugin;
}
