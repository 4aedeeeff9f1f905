#include "DemoPattern.h"

#include <algorithm>
#include <cmath>

#include "PluginHost.h"
#include "PluginUris.h"

namespace {

constexpr VstInt32 kTrommexId = 0x0053696E;
constexpr VstInt32 kBrakkum2Id = 0x4756424B;
constexpr int kTrommexVoices = 8;
constexpr int kTrommexNoteSlot = 13;
constexpr int kTrommexSlotsPerNoteBuild = 14;

const std::vector<int> kTrommexFixedNotes = {36, 38, 40, 41, 43, 45, 47, 48};
const std::vector<int> kBrakkum2Notes = {36, 38, 40, 41, 43, 45};
// Kick, snare, closed hat, open hat, low tom, high-mid tom, high tom, crash.
const std::vector<int> kGeneralMidiNotes = {36, 38, 42, 46, 45, 48, 50, 49};

// One line of 64 sixteenths per lane: X accent, x normal, o soft, . rest.
// Bars 1 to 3 groove, bar 4 fills.
constexpr const char* kLanePatterns[DemoPattern::kLanes] = {
    "X.......X.X.....X.......X.X.....X.......X.X.....X.......X...X.X.",  // kick
    "....X.......X.......X.......X.......X.......X.......X.......X.xX",  // snare
    "X.x.X.x.X.x.X.x.X.x.X.x.X.x.X.x.X.x.X.x.X.x.X.x.X.x.X.x.X.x.....",  // closed hat
    "..............o...............o...............o.....o...........",  // open hat
    "..........x...............................x.........X.x.........",  // tom / percussion
    "..........................x.......................x....Xx.......",  // tom
    "......................................................x..X......",  // tom
    "X...............................................................",  // crash
};

int velocityOf(char step) {
  switch (step) {
    case 'X':
      return 120;
    case 'x':
      return 90;
    case 'o':
      return 60;
    default:
      return 0;
  }
}

// Each voice of Trommex's per-note build answers trunc(Note x 100), formed
// in float arithmetic; noteValue(voice) reads its Note value.
template <class NoteValue>
std::vector<int> trommexNotes(NoteValue noteValue) {
  std::vector<int> notes;
  for (int voice = 0; voice < kTrommexVoices; ++voice) {
    const float product = noteValue(voice) * 100.0f;
    if (!(product >= 0.0f && product < 128.0f)) continue;
    const int note = static_cast<int>(product);
    if (std::find(notes.begin(), notes.end(), note) == notes.end()) notes.push_back(note);
  }
  return notes.empty() ? kGeneralMidiNotes : notes;
}

}  // namespace

std::vector<int> DemoPattern::notesFor(const std::string& lv2Uri, const std::vector<float>& controls) {
  if (lv2Uri == pluginuris::kBrakkum2) return kBrakkum2Notes;
  if (lv2Uri == pluginuris::kTrommexFixed) return kTrommexFixedNotes;
  if (lv2Uri == pluginuris::kTrommex && controls.size() == kTrommexVoices * kTrommexSlotsPerNoteBuild)
    return trommexNotes([&](int voice) { return controls[voice * kTrommexSlotsPerNoteBuild + kTrommexNoteSlot]; });
  return kGeneralMidiNotes;
}

std::vector<int> DemoPattern::notesFor(PluginHost& host) {
  const AEffect* effect = host.effect();
  if (!effect) return kGeneralMidiNotes;
  if (effect->uniqueID == kBrakkum2Id) return kBrakkum2Notes;
  if (effect->uniqueID != kTrommexId) return kGeneralMidiNotes;
  if (effect->numParams == kTrommexVoices * kTrommexSlotsPerNoteBuild)
    return trommexNotes(
        [&](int voice) { return host.getParameter(voice * kTrommexSlotsPerNoteBuild + kTrommexNoteSlot); });
  return kTrommexFixedNotes;
}

std::vector<ScheduledMidi> DemoPattern::events(double sampleRate) const {
  std::vector<ScheduledMidi> list;
  const double step = stepFrames(sampleRate);
  const size_t lanes = std::min<size_t>(notes.size(), kLanes);
  for (int index = 0; index < kBars * kStepsPerBar; ++index) {
    const auto onFrame = static_cast<int64_t>(std::floor(index * step + 0.5));
    const auto offFrame = static_cast<int64_t>(std::floor((index + 1) * step + 0.5));
    for (size_t lane = 0; lane < lanes; ++lane) {
      const int velocity = velocityOf(kLanePatterns[lane][index]);
      if (velocity == 0) continue;
      const auto note = static_cast<uint8_t>(notes[lane] & 0x7F);
      list.push_back({onFrame, 0x99, note, static_cast<uint8_t>(velocity)});
      list.push_back({offFrame, 0x89, note, 0});
    }
  }
  return list;
}

int64_t DemoPattern::endFrame(double sampleRate) const {
  return static_cast<int64_t>(std::floor(kBars * kStepsPerBar * stepFrames(sampleRate) + 0.5));
}
