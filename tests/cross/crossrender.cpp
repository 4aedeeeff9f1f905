// Renders a fixed set of host scenarios through one plug-in library and
// writes every output sample and the plug-in's final state to files, two per
// scenario:
//   <folder>/<scenario>.audio  per block and instance: the left, then the right output
//   <folder>/<scenario>.state  chunk results, then per instance: bank and program
//                              chunks, parameter values and texts, program names
// The same program is built for every Linux target; the cross-target test
// compares the files of two targets byte for byte. It fails by itself when a
// scenario renders only silence or a value that is not finite, since either
// would hide the samples that the comparison is about.
//
// Usage: crossrender <plug-in library> <output folder>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "PluginHost.h"

namespace {

struct Scenario {
  const char* name;
  double sampleRate;
  int blockSize;     // frames per process call; 0 cycles through kMixedBlocks
  int frames;        // frames rendered per instance
  int earlyBlocks;   // note events are handed over this many blocks ahead of their frame
  int paramEvery;    // frames between parameter changes; 0: none
  int programEvery;  // frames between program changes; 0: none
  int chunkEvery;    // frames between chunk saves and loads; 0: none
  int instances;     // instances rendered side by side, each with its own events
  bool absurd;       // parameter changes also hand finite values far out of range
};

constexpr Scenario kScenarios[] = {
    // name            rate     block frames  early param program chunk instances absurd
    {"block1", 44100.0, 1, 22050, 0, 0, 0, 0, 1, false},
    {"block7", 44100.0, 7, 88200, 0, 0, 0, 0, 1, false},
    {"block128", 44100.0, 128, 88200, 0, 0, 0, 0, 1, false},
    {"block4096", 44100.0, 4096, 88200, 0, 0, 0, 0, 1, false},
    {"blocks-mixed", 44100.0, 0, 88200, 0, 0, 0, 0, 1, false},
    {"delays128", 44100.0, 128, 88200, 3, 0, 0, 0, 1, false},
    {"delays7", 44100.0, 7, 44100, 40, 0, 0, 0, 1, false},
    {"params1", 48000.0, 1, 24000, 0, 293, 0, 0, 1, false},
    {"params128", 48000.0, 128, 96000, 0, 1000, 0, 0, 1, false},
    {"params4096-96k", 96000.0, 4096, 192000, 0, 5000, 0, 0, 1, false},
    {"params-mixed", 44100.0, 0, 88200, 1, 700, 0, 0, 1, false},
    {"programs64", 44100.0, 64, 88200, 0, 2000, 11025, 0, 1, false},
    {"chunks256", 44100.0, 256, 88200, 0, 1500, 0, 15000, 1, false},
    {"rate22050-7", 22050.0, 7, 44100, 0, 700, 0, 0, 1, false},
    {"instances128", 44100.0, 128, 44100, 0, 1200, 4410, 8820, 3, false},
    {"absurd128", 44100.0, 128, 88200, 0, 900, 0, 0, 1, true},
};

constexpr int kMixedBlocks[] = {1, 7, 128, 4096, 333, 64, 2, 1000, 4095, 5};

// Notes that the plug-ins answer (Trommex per-note defaults, Trommex fixed
// notes, Brakkum2's notes) and their neighbours, which no voice answers.
constexpr int kNotes[] = {35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49};

// Parameters per voice, known from each plug-in's parameter count. Parameter
// changes mostly give a slot the starting value of the same slot of another
// voice, so that values stay in the range the plug-in was made for (and notes
// stay those that the events play).
int slotsPerVoice(int numParams) {
  switch (numParams) {
    case 112:
    case 84:
      return 14;
    case 104:
      return 13;
    default:
      return numParams;
  }
}

// xorshift32: the same stream on every target.
uint32_t nextRandom(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

int randomBelow(uint32_t& state, int limit) {
  return static_cast<int>(nextRandom(state) % static_cast<uint32_t>(limit));
}

// A value in [0, 1) with 24 random bits: exact in a float.
float randomUnit(uint32_t& state) {
  return static_cast<float>(nextRandom(state) >> 8) * (1.0f / 16777216.0f);
}

// Same layout as VstEvents, with room for the events of one block.
struct EventList {
  VstInt32 numEvents = 0;
  VstIntPtr reserved = 0;
  VstEvent* events[256] = {};
};
static_assert(offsetof(EventList, events) == offsetof(VstEvents, events));

struct TimedEvent {
  int frame;
  VstMidiEvent event;
};

VstMidiEvent midiEvent(int status, int data1, int data2) {
  VstMidiEvent event{};
  event.type = kVstMidiType;
  event.byteSize = sizeof(VstMidiEvent);
  event.midiData[0] = static_cast<char>(status);
  event.midiData[1] = static_cast<char>(data1);
  event.midiData[2] = static_cast<char>(data2);
  return event;
}

// A drum pattern of note-ons with everything a host may mix in: retriggers of
// one note within a few frames, chords, velocity-0 note-ons, note-offs,
// controllers, notes nobody answers and events of another type.
std::vector<TimedEvent> makeEvents(const Scenario& scenario, uint32_t seed) {
  std::vector<TimedEvent> events;
  int minGap = static_cast<int>(scenario.sampleRate / 60);
  int maxGap = static_cast<int>(scenario.sampleRate / 8);
  int frame = randomBelow(seed, 64);
  while (frame < scenario.frames) {
    int channel = randomBelow(seed, 16);
    int note = kNotes[randomBelow(seed, std::size(kNotes))];
    int velocity = 1 + randomBelow(seed, 127);
    switch (randomBelow(seed, 16)) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 4:
      case 5:
        events.push_back({frame, midiEvent(0x90 | channel, note, velocity)});
        break;
      case 6:
      case 7: {
        int chord = 2 + randomBelow(seed, 3);
        for (int i = 0; i < chord; ++i) {
          // Drawn one after the other: the order of a call's arguments is
          // the compiler's choice (GCC and clang differ).
          const int chordNote = kNotes[randomBelow(seed, std::size(kNotes))];
          const int chordVelocity = 1 + randomBelow(seed, 127);
          events.push_back({frame, midiEvent(0x90 | channel, chordNote, chordVelocity)});
        }
        break;
      }
      case 8:
      case 9:
        events.push_back({frame, midiEvent(0x90 | channel, note, velocity)});
        events.push_back({frame + 1 + randomBelow(seed, 60), midiEvent(0x90 | channel, note, 128 - velocity)});
        break;
      case 10:
        events.push_back({frame, midiEvent(0x90 | channel, note, 0)});
        break;
      case 11:
        events.push_back({frame, midiEvent(0x80 | channel, note, velocity)});
        break;
      case 12:
        events.push_back({frame, midiEvent(0xB0 | channel, randomBelow(seed, 128), velocity)});
        break;
      case 13:
        events.push_back({frame, midiEvent(0x90 | channel, randomBelow(seed, 128), velocity)});
        break;
      case 14: {
        VstMidiEvent other = midiEvent(0x90, note, velocity);
        other.type = kVstSysExType;
        events.push_back({frame, other});
        break;
      }
      default:
        // Status bytes with the high bit clear and data bytes beyond 7 bits.
        events.push_back({frame, midiEvent(0x90 | channel, note | 0x80, velocity | 0x80)});
        break;
    }
    frame += minGap + randomBelow(seed, maxGap - minGap);
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const TimedEvent& a, const TimedEvent& b) { return a.frame < b.frame; });
  return events;
}

std::vector<int> blockStarts(const Scenario& scenario) {
  std::vector<int> starts;
  for (int start = 0, i = 0; start < scenario.frames; ++i) {
    starts.push_back(start);
    start += scenario.blockSize > 0 ? scenario.blockSize : kMixedBlocks[i % std::size(kMixedBlocks)];
  }
  return starts;
}

// Sorts the events into the blocks that hand them over: the block of their
// frame, or earlyBlocks before it, with the frame offset counted from the
// start of the block that carries them.
std::vector<std::vector<VstMidiEvent>> eventsPerBlock(const Scenario& scenario, const std::vector<int>& starts,
                                                      const std::vector<TimedEvent>& events) {
  std::vector<std::vector<VstMidiEvent>> blocks(starts.size());
  for (const TimedEvent& timed : events) {
    if (timed.frame >= scenario.frames) {
      continue;
    }
    auto block = static_cast<int>(std::upper_bound(starts.begin(), starts.end(), timed.frame) - starts.begin()) - 1;
    block = std::max(0, block - scenario.earlyBlocks);
    VstMidiEvent event = timed.event;
    event.deltaFrames = timed.frame - starts[block];
    blocks[block].push_back(event);
  }
  return blocks;
}

void appendBytes(std::vector<uint8_t>& out, const void* data, size_t size) {
  auto* bytes = static_cast<const uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + size);
}

void appendSized(std::vector<uint8_t>& out, const std::vector<uint8_t>& data) {
  auto size = static_cast<uint32_t>(data.size());
  appendBytes(out, &size, sizeof size);
  appendBytes(out, data.data(), data.size());
}

// One instance with its own event stream and random state.
struct Player {
  std::unique_ptr<PluginHost> host;
  std::vector<std::vector<VstMidiEvent>> blockEvents;
  EventList eventList;
  uint32_t seed = 0;
  std::vector<float> startValues;
  std::vector<uint8_t> savedBank;
  std::vector<uint8_t> savedPreset;
  int chunkStep = 0;

  int numParams() const { return host->effect()->numParams; }
  int numPrograms() const { return host->effect()->numPrograms; }
};

// Hands the block's events over as one list, in their order.
void sendBlockEvents(Player& player, std::vector<VstMidiEvent>& events) {
  EventList& list = player.eventList;
  list.numEvents = static_cast<VstInt32>(std::min(events.size(), std::size(list.events)));
  for (VstInt32 i = 0; i < list.numEvents; ++i) {
    list.events[i] = reinterpret_cast<VstEvent*>(&events[static_cast<size_t>(i)]);
  }
  player.host->sendEvents(reinterpret_cast<VstEvents*>(&list));
}

// Finite values that drive voices and the reverb past what a float holds.
constexpr float kAbsurdValues[] = {1e9f, -1e9f, 1e20f, 1e30f, -3.0e38f, 3.0e38f};

void changeParameters(Player& player, bool absurd) {
  int slots = slotsPerVoice(player.numParams());
  int voices = player.numParams() / slots;
  int changes = 1 + randomBelow(player.seed, 4);
  for (int i = 0; i < changes; ++i) {
    int index = randomBelow(player.seed, player.numParams());
    float value;
    if (absurd && randomBelow(player.seed, 2) == 0) {
      value = kAbsurdValues[randomBelow(player.seed, static_cast<int>(std::size(kAbsurdValues)))];
    } else if (randomBelow(player.seed, 8) == 0) {
      value = randomUnit(player.seed);
    } else {
      int source = randomBelow(player.seed, voices) * slots + index % slots;
      value = player.startValues[static_cast<size_t>(source)];
    }
    player.host->setParameter(index, value);
  }
}

// Saves both chunks on the first call; later calls load the saved bank and
// program chunks back by turns. Every answer goes into the state file.
void cycleChunks(Player& player, std::vector<uint8_t>& log) {
  PluginHost& host = *player.host;
  VstIntPtr result = 0;
  if (player.chunkStep == 0) {
    player.savedBank = host.getChunk(false);
    player.savedPreset = host.getChunk(true);
    result = static_cast<VstIntPtr>(player.savedBank.size());
  } else if (player.chunkStep % 2 == 1) {
    result = host.setChunk(player.savedBank, false);
  } else {
    result = host.setChunk(player.savedPreset, true);
  }
  auto answer = static_cast<int32_t>(result);
  appendBytes(log, &answer, sizeof answer);
  ++player.chunkStep;
}

void appendText(std::vector<uint8_t>& out, const std::string& text) {
  appendBytes(out, text.c_str(), text.size() + 1);
}

std::vector<uint8_t> finalState(Player& player) {
  PluginHost& host = *player.host;
  std::vector<uint8_t> state;
  appendSized(state, host.getChunk(false));
  appendSized(state, host.getChunk(true));
  for (int i = 0; i < player.numParams(); ++i) {
    float value = host.getParameter(i);
    appendBytes(state, &value, sizeof value);
    appendText(state, host.parameterName(i));
    appendText(state, host.parameterLabel(i));
    appendText(state, host.parameterDisplay(i));
  }
  auto program = static_cast<int32_t>(host.program());
  appendBytes(state, &program, sizeof program);
  for (int p = 0; p < player.numPrograms(); ++p) {
    appendText(state, host.programNameIndexed(p));
  }
  appendText(state, host.programName());
  return state;
}

bool writeFile(const std::filesystem::path& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

bool runScenario(const Scenario& scenario, const std::string& library, const std::filesystem::path& folder) {
  std::vector<int> starts = blockStarts(scenario);
  std::vector<Player> players(scenario.instances);
  for (int i = 0; i < scenario.instances; ++i) {
    Player& player = players[i];
    player.host = std::make_unique<PluginHost>();
    if (player.host->load(library) != LoadStatus::loaded) {
      std::fprintf(stderr, "%s: %s\n", scenario.name, player.host->error().c_str());
      return false;
    }
    player.seed = 0x9E3779B9u * static_cast<uint32_t>(i + 1) ^ static_cast<uint32_t>(scenario.frames);
    player.blockEvents = eventsPerBlock(scenario, starts, makeEvents(scenario, player.seed));
    int maxBlock = scenario.blockSize > 0 ? scenario.blockSize
                                          : *std::max_element(std::begin(kMixedBlocks), std::end(kMixedBlocks));
    player.host->start(static_cast<float>(scenario.sampleRate), maxBlock);
    for (int k = 0; k < player.numParams(); ++k) {
      player.startValues.push_back(player.host->getParameter(k));
    }
  }

  std::vector<float> audio;
  std::vector<uint8_t> log;
  std::vector<float> left;
  std::vector<float> right;
  int nextParams = scenario.paramEvery;
  int nextProgram = scenario.programEvery;
  int nextChunk = 0;
  for (size_t block = 0; block < starts.size(); ++block) {
    int start = starts[block];
    int frames = (block + 1 < starts.size() ? starts[block + 1] : scenario.frames) - start;
    bool params = scenario.paramEvery > 0 && start >= nextParams;
    bool program = scenario.programEvery > 0 && start >= nextProgram;
    bool chunk = scenario.chunkEvery > 0 && start >= nextChunk;
    for (Player& player : players) {
      if (params) {
        changeParameters(player, scenario.absurd);
      }
      if (program && player.numPrograms() > 1) {
        player.host->setProgram(randomBelow(player.seed, player.numPrograms()));
      }
      if (chunk) {
        cycleChunks(player, log);
      }
      sendBlockEvents(player, player.blockEvents[block]);
      left.resize(static_cast<size_t>(frames));
      right.resize(static_cast<size_t>(frames));
      player.host->renderStereo(left.data(), right.data(), frames);
      audio.insert(audio.end(), left.begin(), left.end());
      audio.insert(audio.end(), right.begin(), right.end());
    }
    if (params) {
      nextParams += scenario.paramEvery;
    }
    if (program) {
      nextProgram += scenario.programEvery;
    }
    if (chunk) {
      nextChunk += scenario.chunkEvery;
    }
  }

  std::vector<uint8_t> state = log;
  for (Player& player : players) {
    std::vector<uint8_t> own = finalState(player);
    state.insert(state.end(), own.begin(), own.end());
  }

  float peak = 0.0f;
  size_t nonFinite = 0;
  for (float sample : audio) {
    if (!std::isfinite(sample)) {
      ++nonFinite;
    } else {
      peak = std::max(peak, std::fabs(sample));
    }
  }
  std::printf("%-16s %8d frames x %d  peak %.6f\n", scenario.name, scenario.frames, scenario.instances,
              static_cast<double>(peak));
  bool ok = true;
  if (nonFinite > 0) {
    std::fprintf(stderr, "%s: %zu samples are not finite\n", scenario.name, nonFinite);
    ok = false;
  }
  if (peak == 0.0f) {
    std::fprintf(stderr, "%s: rendered only silence\n", scenario.name);
    ok = false;
  }
  std::string name = scenario.name;
  if (!writeFile(folder / (name + ".audio"), audio.data(), audio.size() * sizeof(float)) ||
      !writeFile(folder / (name + ".state"), state.data(), state.size())) {
    std::fprintf(stderr, "%s: cannot write to %s\n", scenario.name, folder.c_str());
    ok = false;
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <plug-in library> <output folder>\n", argv[0]);
    return 2;
  }
  std::filesystem::path folder = argv[2];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  bool ok = true;
  for (const Scenario& scenario : kScenarios) {
    ok = runScenario(scenario, argv[1], folder) && ok;
  }
  return ok ? 0 : 1;
}
