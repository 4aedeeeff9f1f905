// The VST3 description of Brakkum2: its four programs as a program list.
#include <new>

#include "Drum2Editor.h"
#include "Drum2Instrument.h"
#include "Drum2Slots.h"
#include "PluginData.h"
#include "Vst3PluginData.h"

namespace {

Instrument* makeBrakkum2(double sampleRate) {
  try {
    return new (std::nothrow) Drum2Instrument(sampleRate);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

Vst3PluginData describeVst3Plugin() {
  const Lv2PluginData lv2 = describePlugin("");
  Vst3PluginData plugin;
  plugin.name = lv2.name;
  // The class ID: never changes once published.
  plugin.classId[0] = 0x66C8DF0B;
  plugin.classId[1] = 0xFB112C8F;
  plugin.classId[2] = 0xF55ED83D;
  plugin.classId[3] = 0x1096A018;
  plugin.parameters = lv2.controls;
  // The factory programs in program order, as the LV2 presets name them.
  for (const Lv2Preset& preset : lv2.presets) plugin.programs.push_back(preset.label);
  plugin.make = makeBrakkum2;
  // The whole bank, as the VST 2.4 build saves it.
  plugin.slots = brakkum2::kSlots;
  plugin.slotsPerVoice = brakkum2::kSlotsPerVoice;
  plugin.chunkSize = Drum2Instrument::kBankBytes;
  plugin.saveChunk = [](Instrument& instrument, uint8_t* bytes) {
    static_cast<Drum2Instrument&>(instrument).copyBank(bytes);
  };
  plugin.loadChunk = [](Instrument& instrument, const void* data, int32_t size) {
    // The bank only: a single program's values are no state of this plug-in.
    return size == Drum2Instrument::kBankBytes &&
           static_cast<Drum2Instrument&>(instrument).loadChunk(data, size, false);
  };
  plugin.program = [](Instrument& instrument) { return static_cast<Drum2Instrument&>(instrument).getProgram(); };
  plugin.setProgram = [](Instrument& instrument, int32_t program) {
    static_cast<Drum2Instrument&>(instrument).setProgram(program);
  };
  plugin.programName = [](Instrument& instrument, int32_t program, char name[25]) {
    static_cast<Drum2Instrument&>(instrument).programName(program, name);
  };
  plugin.makeEditor = [](GuiEditorModel& model) -> GuiEditor* { return new Drum2Editor(model); };
  plugin.editorName = [](int /*index*/) { return brakkum2::kHostParameterName; };
  return plugin;
}
