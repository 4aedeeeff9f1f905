// plugin_compare: times whole plug-ins through the host harness, ours and
// third-party Linux VST 2.4 plug-ins side by side, on the same work; and the
// LV2 edition through lilv beside the VST 2.4 builds and LV2 peers; and the
// VST3 and CLAP editions through the tools' instrument hosts (InstrumentHost),
// each held to its VST 2.4 build.
//
// Instruments get a busy pattern: every voice retriggered on every 1/16 note
// at 120 bpm (the same MIDI for the peers: the note numbers of Trommex's
// fixed-note build). Reverbs get the dry signal of Brakkum2's first program
// playing that pattern with every reverb send at 0. Every subject renders the
// same length of audio in blocks of the same size, several times, each run
// in a freshly loaded instance. The processor time of the process is taken
// around each run's loop of processReplacing calls (with the instruments'
// event calls, whose lists are made beforehand).
//
//   plugin_compare [--seconds S] [--runs N] [--block B] [--ours DIR] [--no-peers]
//
// --ours takes our plug-ins (Trommex.so, TrommexFixed.so, Brakkum2.so,
// Brakkum2ReverbBench.so, lv2/*.lv2, vst3/*.vst3 and clap/*.clap) from DIR instead of this build, say
// an older build to compare with; --no-peers leaves the third-party plug-ins
// out.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CpuClock.h"
#include "InstrumentDescription.h"
#include "InstrumentHostFactory.h"
#include "Lv2Instrument.h"
#include "PluginHost.h"

namespace {

constexpr float kRate = 44100.0f;
constexpr double kSixteenthFrames = 44100.0 * 60.0 / 120.0 / 4.0;  // 5512.5
constexpr int kFixedNotes[] = {36, 38, 40, 41, 43, 45, 47, 48};
constexpr int kBrakkum2Notes[] = {36, 38, 40, 41, 43, 45};

struct Options {
  double seconds = 60.0;
  int runs = 5;
  int block = 512;
  std::string ours;  // folder of our plug-ins; empty: this build's
  bool peers = true;
};

enum class Kind { ourInstrument, ourReverb, peerInstrument, peerReverb };

struct Subject {
  std::string name;
  std::string path;
  Kind kind;
  int program = -1;                // effSetProgram before playing, when >= 0
  std::vector<int> notes;          // note numbers of the pattern (instruments)
  bool perNoteTrommex = false;     // notes read from the Note parameters
  bool instancePerNote = false;    // one instance per note, each playing that note alone
  std::string reference;           // name of our subject a peer is held to
  bool lv2 = false;                // path: an LV2 bundle or plug-in URI, run through lilv
  bool instrumentHost = false;     // path: a VST3 bundle or CLAP file, run through InstrumentHost
  bool separateOutputs = false;    // instrumentHost: every voice on its own output, every pair rendered
  std::vector<double> cpuSeconds;  // one per run
  std::string problem;             // why it did not run, or what looked wrong
};

// Note-ons of the pattern inside [start, start + frames), with their offsets.
std::vector<MidiMessage> patternEvents(const std::vector<int>& notes, long start, int frames) {
  std::vector<MidiMessage> events;
  const long first = static_cast<long>(std::ceil(static_cast<double>(start) / kSixteenthFrames));
  for (long k = first;; ++k) {
    const long frame = static_cast<long>(std::floor(static_cast<double>(k) * kSixteenthFrames));
    if (frame >= start + frames) break;
    if (frame < start) continue;
    for (int note : notes)
      events.push_back({static_cast<VstInt32>(frame - start), 0x90, static_cast<uint8_t>(note), 100});
  }
  return events;
}

// Trommex's per-note build answers trunc(100 x Note) of each voice.
std::vector<int> perNoteTrommexNotes(PluginHost& host) {
  std::vector<int> notes;
  for (int voice = 0; voice < 8; ++voice) {
    const float product = host.getParameter(voice * 14 + 13) * 100.0f;
    notes.push_back(static_cast<int>(product));
  }
  return notes;
}

struct Buffers {
  explicit Buffers(int block) {
    for (auto& channel : silentInputs) channel.assign(static_cast<size_t>(block), 0.0f);
    for (auto& channel : outputs) channel.assign(static_cast<size_t>(block), 0.0f);
  }
  std::vector<float> silentInputs[8];
  std::vector<float> outputs[8];
};

// The dry signal the reverbs are fed: Brakkum2's first program playing the
// pattern with every reverb send at 0.
bool recordDrySignal(const std::string& brakkum2, const Options& options, std::vector<float>& left,
                     std::vector<float>& right) {
  PluginHost host;
  if (host.load(brakkum2) != LoadStatus::loaded) return false;
  host.start(kRate, options.block);
  for (int voice = 0; voice < 6; ++voice) host.setParameter(voice * 14 + 11, 0.0f);
  const long total = static_cast<long>(options.seconds * kRate);
  left.assign(static_cast<size_t>(total), 0.0f);
  right.assign(static_cast<size_t>(total), 0.0f);
  const std::vector<int> notes(std::begin(kBrakkum2Notes), std::end(kBrakkum2Notes));
  for (long start = 0; start < total; start += options.block) {
    const int frames = static_cast<int>(std::min<long>(options.block, total - start));
    host.sendMidi(patternEvents(notes, start, frames));
    float* outputs[2] = {left.data() + start, right.data() + start};
    float* inputs[2] = {nullptr, nullptr};
    host.processReplacing(inputs, outputs, frames);
  }
  host.mainsChanged(false);
  return true;
}

// Fails the subject's run when its left output is not finite or silent.
void checkOutput(Subject& subject, const std::vector<float>& left) {
  double energy = 0.0;
  bool finite = true;
  for (float sample : left) {
    finite = finite && std::isfinite(sample);
    energy += static_cast<double>(sample) * sample;
  }
  if (!finite) subject.problem = "output not finite";
  if (energy == 0.0) subject.problem = "output silent";
}

// One run of an LV2 instrument, the same way as runOnce below: fresh
// instances, the blocks' MIDI made beforehand, the clock read around the
// loop of run calls (lilv's, with the event sequence written for each).
double runOnceLv2(Subject& subject, const Options& options) {
  const size_t count = subject.instancePerNote ? subject.notes.size() : 1;
  std::vector<std::unique_ptr<Lv2Instrument>> plugins;
  for (size_t k = 0; k < count; ++k) {
    Lv2Instrument& plugin = *plugins.emplace_back(std::make_unique<Lv2Instrument>());
    std::string error;
    if (!plugin.load(subject.path, kRate, options.block, error)) {
      subject.problem = "does not load: " + error;
      return -1.0;
    }
    if (subject.perNoteTrommex) {
      subject.notes.clear();
      // Trommex's per-note build: trunc(100 x Note) of each voice.
      for (const char* symbol :
           {"v1_note", "v2_note", "v3_note", "v4_note", "v5_note", "v6_note", "v7_note", "v8_note"})
        subject.notes.push_back(static_cast<int>(plugin.control(plugin.controlIndex(symbol)) * 100.0f));
    }
  }
  const long total = static_cast<long>(options.seconds * kRate);
  std::vector<std::vector<std::vector<MidiMessage>>> events(count);
  for (size_t k = 0; k < count; ++k) {
    const std::vector<int> notes = subject.instancePerNote ? std::vector<int>{subject.notes[k]} : subject.notes;
    for (long start = 0; start < total; start += options.block)
      events[k].push_back(patternEvents(notes, start, static_cast<int>(std::min<long>(options.block, total - start))));
  }
  std::vector<float> left(static_cast<size_t>(total)), right(static_cast<size_t>(total));
  std::vector<float> scratchLeft(static_cast<size_t>(options.block)), scratchRight(static_cast<size_t>(options.block));

  const double before = CpuClock::now();
  size_t block = 0;
  for (long start = 0; start < total; start += options.block, ++block) {
    const int frames = static_cast<int>(std::min<long>(options.block, total - start));
    for (size_t k = 0; k < count; ++k)
      plugins[k]->render(events[k][block], k == 0 ? left.data() + start : scratchLeft.data(),
                         k == 0 ? right.data() + start : scratchRight.data(), frames);
  }
  const double spent = CpuClock::now() - before;
  checkOutput(subject, left);
  return spent;
}

// One run of a VST3 or CLAP instrument through the tools' instrument host,
// the same way as runOnceLv2 (one instance; render() hands the block's
// events and buffers to the plug-in's process call).
double runOnceInstrument(Subject& subject, const Options& options) {
  std::string error;
  const std::unique_ptr<InstrumentHost> plugin = InstrumentHostFactory::open(subject.path, kRate, options.block, error);
  if (!plugin) {
    subject.problem = "does not load: " + error;
    return -1.0;
  }
  if (subject.program >= 0 && !plugin->setProgram(subject.program, error)) {
    subject.problem = error;
    return -1.0;
  }
  if (subject.perNoteTrommex) {
    subject.notes.clear();
    // Trommex's per-note build: trunc(100 x Note) of each voice.
    for (int voice = 0; voice < 8; ++voice)
      subject.notes.push_back(static_cast<int>(plugin->parameter(voice * 14 + 13) * 100.0f));
  }
  const long total = static_cast<long>(options.seconds * kRate);
  std::vector<std::vector<MidiMessage>> events;
  for (long start = 0; start < total; start += options.block)
    events.push_back(
        patternEvents(subject.notes, start, static_cast<int>(std::min<long>(options.block, total - start))));
  std::vector<float> left(static_cast<size_t>(total)), right(static_cast<size_t>(total));

  // Separate outputs: every voice and the return on a pair of its own, a
  // buffer for every pair; the mix checked is the sum of the pairs.
  std::vector<std::vector<float>> pairs;
  std::vector<float*> channels;
  if (subject.separateOutputs) {
    KitSetup::Values values{};
    if (!plugin->kitSetup(values, error)) {
      subject.problem = error;
      return -1.0;
    }
    for (int& output : values.output) output = KitSetup::kOwn;
    const InstrumentDescription* description = plugin->kitDescription();
    values.returnOutput = description && description->returnName ? KitSetup::kOwn : KitSetup::kMain;
    if (!plugin->setKitSetup(values, error)) {
      subject.problem = error;
      return -1.0;
    }
    pairs.assign(2 * static_cast<size_t>(plugin->outputPairs()), std::vector<float>(static_cast<size_t>(total)));
    channels.resize(pairs.size());
  }

  const double before = CpuClock::now();
  size_t block = 0;
  for (long start = 0; start < total; start += options.block, ++block) {
    const int frames = static_cast<int>(std::min<long>(options.block, total - start));
    if (subject.separateOutputs) {
      for (size_t c = 0; c < pairs.size(); ++c) channels[c] = pairs[c].data() + start;
      plugin->renderPairs(events[block], channels.data(), frames);
    } else {
      plugin->render(events[block], left.data() + start, right.data() + start, frames);
    }
  }
  const double spent = CpuClock::now() - before;
  for (size_t c = 0; c < pairs.size(); c += 2)
    for (size_t i = 0; i < left.size(); ++i) left[i] += pairs[c][i];
  checkOutput(subject, left);
  return spent;
}

// One run in freshly loaded instances (one, or one per note); returns the
// processor seconds spent inside processReplacing, or a negative value when
// the plug-in would not load.
double runOnce(Subject& subject, const Options& options, const std::vector<float>& dryLeft,
               const std::vector<float>& dryRight) {
  if (subject.lv2) return runOnceLv2(subject, options);
  if (subject.instrumentHost) return runOnceInstrument(subject, options);
  const size_t count = subject.instancePerNote ? subject.notes.size() : 1;
  std::vector<std::unique_ptr<PluginHost>> hosts;
  for (size_t k = 0; k < count; ++k) {
    PluginHost& host = *hosts.emplace_back(std::make_unique<PluginHost>());
    if (host.load(subject.path) != LoadStatus::loaded) {
      subject.problem = "does not load: " + host.error();
      return -1.0;
    }
    host.start(kRate, options.block);
    if (subject.program >= 0) host.setProgram(subject.program);
    if (subject.perNoteTrommex) subject.notes = perNoteTrommexNotes(host);
    const AEffect& effect = *host.effect();
    if (effect.numInputs > 8 || effect.numOutputs > 8) {
      subject.problem = "more than 8 channels";
      return -1.0;
    }
  }

  // Everything the loop hands over is made before it runs: the event lists
  // of every block and instance, and outputs long enough for the whole run
  // (the first instance's first two are kept and checked afterwards).
  const bool reverb = subject.kind == Kind::ourReverb || subject.kind == Kind::peerReverb;
  const long total = static_cast<long>(options.seconds * kRate);
  std::vector<std::vector<std::unique_ptr<MidiEventList>>> events(count);
  if (!reverb)
    for (size_t k = 0; k < count; ++k) {
      const std::vector<int> notes = subject.instancePerNote ? std::vector<int>{subject.notes[k]} : subject.notes;
      for (long start = 0; start < total; start += options.block) {
        const auto messages =
            patternEvents(notes, start, static_cast<int>(std::min<long>(options.block, total - start)));
        events[k].push_back(messages.empty() ? nullptr : std::make_unique<MidiEventList>(messages));
      }
    }
  std::vector<float> left(static_cast<size_t>(total)), right(static_cast<size_t>(total));
  Buffers buffers(options.block);
  float* inputs[8];
  float* outputs[8];
  for (int c = 0; c < 8; ++c) {
    inputs[c] = buffers.silentInputs[c].data();
    outputs[c] = buffers.outputs[c].data();
  }

  // One reading of the processor clock around the whole run: a reading
  // costs about as much as a plug-in's block here (a system call), far too
  // much to take one per block.
  const double before = CpuClock::now();
  size_t block = 0;
  for (long start = 0; start < total; start += options.block, ++block) {
    const int frames = static_cast<int>(std::min<long>(options.block, total - start));
    if (reverb) {
      inputs[0] = const_cast<float*>(dryLeft.data()) + start;
      inputs[1] = const_cast<float*>(dryRight.data()) + start;
    }
    for (size_t k = 0; k < count; ++k) {
      if (!reverb && events[k][block]) hosts[k]->sendEvents(events[k][block]->events());
      // Further instances write over one block's scratch outputs.
      outputs[0] = k == 0 ? left.data() + start : buffers.outputs[0].data();
      outputs[1] = k == 0 ? right.data() + start : buffers.outputs[1].data();
      hosts[k]->processReplacing(inputs, outputs, frames);
    }
  }
  const double spent = CpuClock::now() - before;
  for (auto& host : hosts) host->mainsChanged(false);
  checkOutput(subject, left);
  return spent;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

const Subject* findSubject(const std::vector<Subject>& subjects, const std::string& name) {
  for (const Subject& s : subjects)
    if (s.name == name) return &s;
  return nullptr;
}

bool parseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--no-peers") {
      options.peers = false;
      continue;
    }
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    if (arg == "--seconds")
      options.seconds = std::atof(value);
    else if (arg == "--runs")
      options.runs = std::atoi(value);
    else if (arg == "--block")
      options.block = std::atoi(value);
    else if (arg == "--ours")
      options.ours = value;
    else
      return false;
  }
  return options.seconds > 0.0 && options.runs > 0 && options.block > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: plugin_compare [--seconds S] [--runs N] [--block B] [--ours DIR] [--no-peers]\n");
    return 2;
  }

  const std::vector<int> fixedNotes(std::begin(kFixedNotes), std::end(kFixedNotes));
  const std::vector<int> brakkum2Notes(std::begin(kBrakkum2Notes), std::end(kBrakkum2Notes));
  std::vector<Subject> subjects;
  auto add = [&subjects](const std::string& name, const std::string& path, Kind kind, std::vector<int> notes = {},
                         const std::string& reference = "") -> Subject& {
    Subject& s = subjects.emplace_back();
    s.name = name;
    s.path = path;
    s.kind = kind;
    s.notes = std::move(notes);
    s.reference = reference;
    return s;
  };
  auto ours = [&options](const char* built, const char* file) {
    return options.ours.empty() ? std::string(built) : options.ours + "/" + file;
  };
  const std::string trommex = ours(TROMMEX_PATH, "Trommex.so");
  const std::string trommexFixed = ours(TROMMEX_FIXED_PATH, "TrommexFixed.so");
  const std::string brakkum2 = ours(BRAKKUM2_PATH, "Brakkum2.so");
  add("Trommex", trommex, Kind::ourInstrument).perNoteTrommex = true;
  add("TrommexFixed", trommexFixed, Kind::ourInstrument, fixedNotes);
  // One voice only, the same work as a one-voice synth.
  add("TrommexFixed, one voice", trommexFixed, Kind::ourInstrument, {36});
  for (int program = 0; program < 4; ++program)
    add("Brakkum2 program " + std::to_string(program + 1), brakkum2, Kind::ourInstrument, brakkum2Notes).program =
        program;
  add("Brakkum2 reverb alone", ours(REVERB_EFFECT_PATH, "Brakkum2ReverbBench.so"), Kind::ourReverb);
  // The LV2 edition, each held to its VST 2.4 build.
  Subject& trommexLv2 = add("Trommex LV2", ours(TROMMEX_LV2, "lv2/Trommex.lv2"), Kind::ourInstrument, {}, "Trommex");
  trommexLv2.perNoteTrommex = true;
  trommexLv2.lv2 = true;
  add("TrommexFixed LV2", ours(TROMMEX_FIXED_LV2, "lv2/TrommexFixed.lv2"), Kind::ourInstrument, fixedNotes,
      "TrommexFixed")
      .lv2 = true;
  add("Brakkum2 LV2 (Soft)", ours(BRAKKUM2_LV2, "lv2/Brakkum2.lv2"), Kind::ourInstrument, brakkum2Notes,
      "Brakkum2 program 1")
      .lv2 = true;
  // The VST3 and CLAP editions through the tools' instrument hosts, each held
  // to its VST 2.4 build.
  struct Edition {
    const char* format;
    std::string trommex, trommexFixed, brakkum2;
  };
  const Edition editions[] = {
      {"VST3", ours(TROMMEX_VST3, "vst3/Trommex.vst3"), ours(TROMMEX_FIXED_VST3, "vst3/TrommexFixed.vst3"),
       ours(BRAKKUM2_VST3, "vst3/Brakkum2.vst3")},
      {"CLAP", ours(TROMMEX_CLAP, "clap/Trommex.clap"), ours(TROMMEX_FIXED_CLAP, "clap/TrommexFixed.clap"),
       ours(BRAKKUM2_CLAP, "clap/Brakkum2.clap")},
  };
  for (const Edition& e : editions) {
    const std::string format = e.format;
    Subject& perNote = add("Trommex " + format, e.trommex, Kind::ourInstrument, {}, "Trommex");
    perNote.perNoteTrommex = true;
    perNote.instrumentHost = true;
    add("TrommexFixed " + format, e.trommexFixed, Kind::ourInstrument, fixedNotes, "TrommexFixed").instrumentHost =
        true;
    Subject& brakkum2Edition =
        add("Brakkum2 " + format + " (Soft)", e.brakkum2, Kind::ourInstrument, brakkum2Notes, "Brakkum2 program 1");
    brakkum2Edition.program = 0;
    brakkum2Edition.instrumentHost = true;
    // The same notes with every voice (and the reverb) on an output of its
    // own, each held to the edition's stereo run.
    Subject& perNoteApart =
        add("Trommex " + format + " apart", e.trommex, Kind::ourInstrument, {}, "Trommex " + format);
    perNoteApart.perNoteTrommex = true;
    perNoteApart.instrumentHost = perNoteApart.separateOutputs = true;
    Subject& fixedApart = add("TrommexFixed " + format + " apart", e.trommexFixed, Kind::ourInstrument, fixedNotes,
                              "TrommexFixed " + format);
    fixedApart.instrumentHost = fixedApart.separateOutputs = true;
    Subject& brakkum2Apart = add("Brakkum2 " + format + " apart", e.brakkum2, Kind::ourInstrument, brakkum2Notes,
                                 "Brakkum2 " + format + " (Soft)");
    brakkum2Apart.program = 0;
    brakkum2Apart.instrumentHost = brakkum2Apart.separateOutputs = true;
  }
  if (options.peers) {
    const std::string vst = "/usr/lib/vst/";
    const std::string lxvst = "/usr/lib/lxvst/";
    // Nekobi is monophonic: it plays one note at a time.
    add("Nekobi (DPF)", vst + "Nekobi-vst.so", Kind::peerInstrument, {36}, "TrommexFixed, one voice");
    // As many voices as TrommexFixed sounds: one Nekobi per note.
    add("Nekobi (DPF) x8", vst + "Nekobi-vst.so", Kind::peerInstrument, fixedNotes, "TrommexFixed").instancePerNote =
        true;
    add("Kars (DPF)", vst + "Kars-vst.so", Kind::peerInstrument, fixedNotes, "TrommexFixed");
    add("MaFreeverb (DPF)", vst + "MaFreeverb-vst.so", Kind::peerReverb, {}, "Brakkum2 reverb alone");
    add("ZamVerb", vst + "ZamVerb-vst.so", Kind::peerReverb, {}, "Brakkum2 reverb alone");
    for (const char* name : {"DragonflyRoomReverb", "DragonflyPlateReverb", "DragonflyHallReverb"})
      add(name, lxvst + name + "-vst.so", Kind::peerReverb, {}, "Brakkum2 reverb alone");
    // LV2 peers through lilv, held to the LV2 edition.
    add("Kars (DPF LV2)", "http://distrho.sf.net/plugins/Kars", Kind::peerInstrument, fixedNotes, "TrommexFixed LV2")
        .lv2 = true;
    Subject& nekobi = add("Nekobi (DPF LV2) x8", "http://distrho.sf.net/plugins/Nekobi", Kind::peerInstrument,
                          fixedNotes, "TrommexFixed LV2");
    nekobi.lv2 = true;
    nekobi.instancePerNote = true;
    add("ACE Reasonable Synth", "https://community.ardour.org/node/7596", Kind::peerInstrument, fixedNotes,
        "TrommexFixed LV2")
        .lv2 = true;
  }

  std::vector<float> dryLeft, dryRight;
  if (!recordDrySignal(brakkum2, options, dryLeft, dryRight)) {
    std::fprintf(stderr, "plugin_compare: cannot load %s\n", brakkum2.c_str());
    return 1;
  }

  std::printf(
      "%g s of audio at 44.1 kHz in blocks of %d, %d runs each; processor time of the process calls "
      "(processReplacing, lilv's run, InstrumentHost::render) and their events\n",
      options.seconds, options.block, options.runs);
  // Runs interleave the subjects, so a slow spell of the machine is shared.
  for (int run = 0; run < options.runs; ++run)
    for (Subject& subject : subjects) {
      if (!subject.problem.empty() && subject.cpuSeconds.empty()) continue;
      const double spent = runOnce(subject, options, dryLeft, dryRight);
      if (spent >= 0.0) subject.cpuSeconds.push_back(spent);
    }

  std::printf("\n%-24s %-11s %10s %10s %10s %10s  %s\n", "plug-in", "kind", "min", "median", "max", "x realtime",
              "peer / ours (median)");
  std::printf("%-24s %-11s %32s\n", "", "", "(CPU seconds per audio second)");
  for (const Subject& s : subjects) {
    const char* kind = s.kind == Kind::ourInstrument    ? "ours"
                       : s.kind == Kind::ourReverb      ? "ours"
                       : s.kind == Kind::peerInstrument ? "peer synth"
                                                        : "peer reverb";
    if (s.cpuSeconds.empty()) {
      std::printf("%-24s %-11s %s\n", s.name.c_str(), kind, s.problem.c_str());
      continue;
    }
    const double lo = *std::min_element(s.cpuSeconds.begin(), s.cpuSeconds.end()) / options.seconds;
    const double mid = median(s.cpuSeconds) / options.seconds;
    const double hi = *std::max_element(s.cpuSeconds.begin(), s.cpuSeconds.end()) / options.seconds;
    std::string ratio;
    if (const Subject* ours = findSubject(subjects, s.reference); ours && !ours->cpuSeconds.empty()) {
      char text[96];
      std::snprintf(text, sizeof(text), "%.2fx %s", median(s.cpuSeconds) / median(ours->cpuSeconds),
                    ours->name.c_str());
      ratio = text;
    }
    std::printf("%-24s %-11s %10.6f %10.6f %10.6f %10.0f  %s%s%s\n", s.name.c_str(), kind, lo, mid, hi, 1.0 / mid,
                ratio.c_str(), s.problem.empty() ? "" : "  ! ", s.problem.c_str());
  }
  return 0;
}
