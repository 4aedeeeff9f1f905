#include "ChunkPresets.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "Brakkum2Config.h"
#include "Brakkum2Description.h"
#include "ProgramRecord.h"
#include "TrommexDescription.h"

namespace {

constexpr int kTrommexVoices = 8;
constexpr int kTrommexSlots = 14;
constexpr int kTrommexFixedSlots = 13;
constexpr size_t kTrommexBytes = 4 * kTrommexVoices * kTrommexSlots;                   // 448
constexpr size_t kTrommexFixedBytes = 4 * kTrommexVoices * kTrommexFixedSlots;         // 416
constexpr size_t kBrakkum2PresetBytes = 4 * brakkum2::kNumParams;                      // 336
constexpr size_t kBrakkum2BankBytes = sizeof(ProgramRecord) * brakkum2::kNumPrograms;  // 1440

std::vector<float> floatsAt(const uint8_t* bytes, size_t count) {
  std::vector<float> values(count);
  std::memcpy(values.data(), bytes, count * sizeof(float));
  return values;
}

// A program name as the host stored it: up to 24 bytes, ended by a zero
// when shorter, in whatever code page the host wrote (each file format's
// text piece makes it valid where it is written).
std::string nameField(const char* field) {
  std::string name;
  for (size_t i = 0; i < brakkum2::kProgramNameSize && field[i] != '\0'; ++i) name += field[i];
  return name;
}

std::string describeSize(size_t size) {
  switch (size) {
    case kTrommexBytes:
      return "a Trommex chunk (448 bytes, per-note build)";
    case kTrommexFixedBytes:
      return "a TrommexFixed chunk (416 bytes, fixed-note build)";
    case kBrakkum2BankBytes:
      return "a Brakkum2 bank chunk (1440 bytes)";
    default:
      return "a Brakkum2 preset chunk (336 bytes)";
  }
}

}  // namespace

const char* ChunkPresets::pluginName(Plugin plugin) {
  switch (plugin) {
    case Plugin::trommex:
      return "trommex";
    case Plugin::trommexFixed:
      return "trommex-fixed";
    default:
      return "brakkum2";
  }
}

bool ChunkPresets::pluginFromName(const std::string& name, Plugin& plugin) {
  for (Plugin p : {Plugin::trommex, Plugin::trommexFixed, Plugin::brakkum2})
    if (name == pluginName(p)) {
      plugin = p;
      return true;
    }
  return false;
}

bool ChunkPresets::read(const std::vector<uint8_t>& chunk, const Plugin* expected, std::string& error) {
  programList.clear();
  bank = false;
  switch (chunk.size()) {
    case kTrommexBytes:
      which = Plugin::trommex;
      programList.push_back({"", floatsAt(chunk.data(), chunk.size() / 4)});
      break;
    case kTrommexFixedBytes:
      which = Plugin::trommexFixed;
      programList.push_back({"", floatsAt(chunk.data(), chunk.size() / 4)});
      break;
    case kBrakkum2PresetBytes:
      which = Plugin::brakkum2;
      programList.push_back({"", floatsAt(chunk.data(), brakkum2::kNumParams)});
      break;
    case kBrakkum2BankBytes:
      which = Plugin::brakkum2;
      bank = true;
      for (size_t p = 0; p < brakkum2::kNumPrograms; ++p) {
        const uint8_t* record = chunk.data() + sizeof(ProgramRecord) * p;
        programList.push_back({nameField(reinterpret_cast<const char*>(record)),
                               floatsAt(record + offsetof(ProgramRecord, values), brakkum2::kNumParams)});
      }
      break;
    default:
      error = std::to_string(chunk.size()) +
              " bytes is no chunk of these plug-ins: Trommex saves 448 bytes (per-note build) or 416 "
              "(fixed-note build), Brakkum2 a 1440-byte bank or a 336-byte preset";
      return false;
  }
  if (expected && *expected != which) {
    error = "this is " + describeSize(chunk.size()) + ", not a chunk of " + pluginName(*expected);
    return false;
  }
  // The plug-ins refuse a chunk holding NaN or infinity: it is damaged.
  const Lv2PluginData data = pluginData();
  for (const Program& program : programList)
    for (size_t k = 0; k < program.values.size(); ++k)
      if (!std::isfinite(program.values[k])) {
        error = "value " + std::to_string(k) + " (" + data.controls[k].symbol + ")" +
                (program.label.empty() ? std::string() : " of \"" + program.label + "\"") +
                " is not a number: the chunk is damaged, and the plug-in itself would refuse it";
        programList.clear();
        return false;
      }
  return true;
}

Lv2PluginData ChunkPresets::pluginData() const {
  const InstrumentDescription& description = which == Plugin::trommex        ? trommexDescription()
                                             : which == Plugin::trommexFixed ? trommexFixedDescription()
                                                                             : brakkum2Description();
  Lv2PluginData data;
  data.uri = description.uri;
  data.name = description.name;
  data.controls = voiceControls(description);
  return data;
}

std::vector<std::string> ChunkPresets::valuesOutsideTheRange() const {
  std::vector<std::string> outside;
  const Lv2PluginData data = pluginData();
  for (const Program& program : programList)
    for (size_t k = 0; k < program.values.size(); ++k)
      if (program.values[k] < 0.0f || program.values[k] > 1.0f)
        outside.push_back(data.controls[k].symbol + " = " + std::to_string(program.values[k]) +
                          (program.label.empty() ? std::string() : " in \"" + program.label + "\""));
  return outside;
}
