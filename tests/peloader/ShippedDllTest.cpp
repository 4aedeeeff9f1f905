// The shipped 32-bit Windows plug-ins (dist/windows-x86), run on the
// emulator, against their x86-64 Linux twins loaded natively: the same
// identity, parameters, programs and chunks, a clean close, and the same
// samples bit for bit. The emulated side is driven once through the raw
// EmulatedPlugin interface and once through the harness, as vstinfo and
// drumrender use it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "EmulatedPlugin.h"
#include "MidiEventList.h"
#include "MsvcrtApi.h"
#include "PeLoader.h"
#include "PluginHost.h"
#include "WindowsUiApi.h"
#include "X86Machine.h"

namespace {

// One shipped plug-in: name gives both the DLL file and the module name the unload test looks for,
// and twin is the native library's path from the build.
struct Shipped {
  const char* name;
  const char* twin;  // the x86-64 .so
  bool hasPrograms;
  size_t editorBitmaps;  // bitmaps its editor loads from the library's resources
};

// editorBitmaps is checked only when the build reports an editor; only Brakkum2 has programs and
// so gets the program-change render.
const Shipped kShipped[] = {{"Trommex", TROMMEX_SO, false, 0},
                            {"TrommexFixed", TROMMEX_FIXED_SO, false, 0},
                            {"Brakkum2", BRAKKUM2_SO, true, 4}};

std::string dllPath(const Shipped& s) {
  // WINDOWS_X86_DIR comes from the build: Trommex gives that folder plus "/Trommex.dll".
  return std::string(WINDOWS_X86_DIR) + "/" + s.name + ".dll";
}

// Lets googletest print a parameter by its name in failure messages instead of as raw bytes.
void PrintTo(const Shipped& s, std::ostream* out) {
  *out << s.name;
}

// A note-on whose frame counts from the start of the whole render; renderAndCompare turns it into
// an offset inside the block that holds it.
struct Note {
  int frame;
  int key;
  int velocity;
};

// block is the frames per processReplacing call and frames the total; the last block is shorter
// when frames isn't a multiple: 24000 frames in blocks of 441 make 54 full blocks and one of 186.
struct RenderCase {
  const char* name;
  int block;
  int frames;
  std::vector<Note> notes;
  bool tweakParameters;
  std::vector<std::pair<int, int>> programChanges;  // (frame, program), for plug-ins with programs
  bool absurdValues = false;  // finite values far out of range that drive voices past what a float holds
};

class ShippedDllTest : public testing::TestWithParam<Shipped> {
 protected:
  void SetUp() override { freshPair(); }

  // A new emulated process with the DLL and a new native copy of its twin.
  // Each library keeps process-wide state (the noise generator), so every
  // comparison starts both from a fresh load; the twin is loaded from a
  // copy of its file, since the system loader keeps a library loaded once
  // for the life of the process.
  void freshPair() {
    // The old plug-in goes before the loader it was built on is replaced, and the old twin is
    // unloaded before a new copy loads.
    plugin.reset();
    twin.unload();
    loader = std::make_unique<PeLoader>();
    const std::string path = dllPath(GetParam());
    ASSERT_TRUE(std::filesystem::exists(path)) << path << " is missing: the windows-x86 build makes it (make dist)";
    module = &loader->load(path);
    // Heap blocks live after start-up but before the effect exists; the close test expects the
    // count to return here, so blocks the runtime keeps from start-up don't count as leaks.
    blocksBeforeEffect = loader->machine().heap().liveBlocks();
    emulatedRequests.clear();
    plugin = std::make_unique<EmulatedPlugin>(
        *loader, loader->exportAddress(*module, "VSTPluginMain"),
        [this](uint32_t, int32_t opcode, int32_t, int32_t, uint32_t, float) {
          // Records each opcode the plug-in sends the host, in order, for the identity test to
          // compare with the twin's requests; it answers audioMasterVersion with kVstVersion,
          // audioMasterWantMidi with 1 and everything else with 0.
          emulatedRequests.push_back(opcode);
          return opcode == audioMasterVersion ? kVstVersion : opcode == audioMasterWantMidi ? 1 : 0;
        });
    ASSERT_TRUE(plugin->created());
    // Counter and process id make each copy's name unique within this process and among test
    // processes running at once.
    static int copies = 0;
    const std::string copy = testing::TempDir() + "/peloader-twin-" + std::to_string(::getpid()) + "-" +
                             std::to_string(++copies) + "-" + GetParam().name + ".so";
    std::filesystem::copy_file(GetParam().twin, copy, std::filesystem::copy_options::overwrite_existing);
    const LoadStatus status = twin.load(copy);
    // Only the load needs the file; the copy is deleted whatever the status, before the status is
    // checked.
    std::filesystem::remove(copy);
    ASSERT_EQ(status, LoadStatus::loaded) << twin.error();
  }

  void startBoth(float rate, int block) {
    // The twin starts through its harness; the emulated side gets the same steps as single
    // dispatches: open, rate, block size, then mains on.
    twin.start(rate, block);
    plugin->dispatch(effOpen);
    plugin->dispatch(effSetSampleRate, 0, 0, 0, rate);
    plugin->dispatch(effSetBlockSize, 0, block);
    plugin->dispatch(effMainsChanged, 0, 1);
  }

  void setBoth(int index, float value) {
    twin.setParameter(index, value);
    plugin->setParameter(index, value);
  }

  // Renders the case through both and compares every sample bit for bit.
  void renderAndCompare(const RenderCase& c) {
    startBoth(44100.0f, c.block);
    if (c.tweakParameters) {
      // Every fifth parameter from 2 gets (i * 37 % 100) / 100: parameter 7 gets 259 % 100 = 59,
      // so 0.59.
      for (int i = 2; i < twin.effect()->numParams; i += 5) setBoth(i, static_cast<float>((i * 37) % 100) / 100.0f);
    }
    if (c.absurdValues) {
      // Every other voice gets a pitch of 1e9, which drives its oscillator
      // to NaN; the others go on sounding.
      const int numParams = twin.effect()->numParams;
      // The parameters form equal groups of slots per voice, v * slots being a voice's first: 104
      // parameters give 8 groups of 13, and voices 0, 2, 4 and 6 get parameters 0, 26, 52 and 78.
      const int slots = numParams == 104 ? 13 : 14;
      for (int v = 0; v < numParams / slots; v += 2) setBoth(v * slots, 1e9f);
    }
    // Whole-render buffers interleave the channels, index 2 * frame + channel; the per-block
    // buffers l1 to r2 are reused for every block.
    std::vector<float> native(2 * static_cast<size_t>(c.frames)), emulated(native.size());
    std::vector<float> l1(static_cast<size_t>(c.block)), r1(l1.size()), l2(l1.size()), r2(l1.size());
    float* nativeOut[2] = {l1.data(), r1.data()};
    float* emulatedOut[2] = {l2.data(), r2.data()};
    float* noInputs[2] = {nullptr, nullptr};
    double seconds = 0.0;
    for (int start = 0; start < c.frames; start += c.block) {
      const int n = std::min(c.block, c.frames - start);
      // A program change takes effect before the block holding its frame, not at the frame itself,
      // on both sides alike.
      for (auto [frame, program] : c.programChanges) {
        if (frame >= start && frame < start + n) {
          twin.setProgram(program);
          plugin->dispatch(effSetProgram, 0, program);
        }
      }
      std::vector<MidiMessage> messages;
      for (const Note& note : c.notes) {
        // Event offsets are relative to the block: a note at frame 700 with blocks of 512 goes
        // into the second block at offset 188.
        if (note.frame >= start && note.frame < start + n) {
          messages.push_back(
              {note.frame - start, 0x90, static_cast<uint8_t>(note.key), static_cast<uint8_t>(note.velocity)});
        }
      }
      if (!messages.empty()) {
        // One event list feeds both sides, and both get it before rendering the block.
        MidiEventList list(messages);
        twin.sendEvents(list.events());
        plugin->processEvents(*list.events());
      }
      twin.processReplacing(noInputs, nativeOut, n);
      const std::clock_t before = std::clock();  // processor time: the machine may be busy with other work
      plugin->processReplacing(noInputs, emulatedOut, n);
      // Only the emulated call is timed; the figure feeds the speed line printed below and no
      // expectation.
      seconds += static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC;
      for (int i = 0; i < n; ++i) {
        native[2 * static_cast<size_t>(start + i)] = l1[static_cast<size_t>(i)];
        native[2 * static_cast<size_t>(start + i) + 1] = r1[static_cast<size_t>(i)];
        emulated[2 * static_cast<size_t>(start + i)] = l2[static_cast<size_t>(i)];
        emulated[2 * static_cast<size_t>(start + i) + 1] = r2[static_cast<size_t>(i)];
      }
    }
    float peak = 0.0f;
    for (float v : native) peak = std::max(peak, std::abs(v));
    // A silent render would match trivially, so the native output must peak above 0.01.
    EXPECT_GT(peak, 0.01f) << c.name << ": the case must make sound to prove anything";
    EXPECT_TRUE(std::all_of(emulated.begin(), emulated.end(), [](float v) { return std::isfinite(v); }))
        << c.name << ": NaN or infinity reached the host";
    // first stays native.size() until a mismatch; memcmp compares bits, so 0.0 against -0.0 counts
    // as a difference although == would accept it.
    size_t first = native.size();
    for (size_t i = 0; i < native.size() && first == native.size(); ++i) {
      if (std::memcmp(&native[i], &emulated[i], sizeof(float)) != 0) first = i;
    }
    // std::min keeps the printed index in range when nothing differs; first / 2 and first % 2 undo
    // the interleaving.
    EXPECT_EQ(first, native.size()) << c.name << ": first difference at frame " << first / 2 << " channel " << first % 2
                                    << ": native " << native[std::min(first, native.size() - 1)] << ", emulated "
                                    << emulated[std::min(first, native.size() - 1)];
    const double audio = c.frames / 44100.0;
    std::cout << "[ speed    ] " << GetParam().name << ".dll, " << c.name << ": emulated at "
              << audio / std::max(seconds, 1e-6) << "x real time (processor time)\n";
  }

  std::unique_ptr<PeLoader> loader;
  // Points at a record owned by loader, so it is set again each time freshPair replaces the
  // loader.
  LoadedModule* module = nullptr;
  size_t blocksBeforeEffect = 0;
  std::unique_ptr<EmulatedPlugin> plugin;
  std::vector<int32_t> emulatedRequests;
  // The native library, loaded by the system loader from a temporary copy of its file.
  PluginHost twin;
};

TEST_P(ShippedDllTest, ReportsTheIdentityOfItsTwin) {
  // A copy of the effect record read from emulated memory, compared field by field with the
  // twin's.
  const AEffect32 r = plugin->record();
  const AEffect& t = *twin.effect();
  EXPECT_EQ(r.magic, kEffectMagic);
  EXPECT_EQ(r.numPrograms, t.numPrograms);
  EXPECT_EQ(r.numParams, t.numParams);
  EXPECT_EQ(r.numInputs, t.numInputs);
  EXPECT_EQ(r.numOutputs, t.numOutputs);
  // Both builds have their editor: the flags agree bit for bit.
  EXPECT_EQ(r.flags, t.flags);
  EXPECT_EQ(r.uniqueID, t.uniqueID);
  EXPECT_EQ(r.version, t.version);
  EXPECT_EQ(r.initialDelay, t.initialDelay);
  EXPECT_EQ(r.ioRatio, t.ioRatio);
  // Only whether a double-precision callback exists is compared: the emulated record holds a
  // 32-bit address, the twin a host pointer.
  EXPECT_EQ(r.processDoubleReplacing != 0, t.processDoubleReplacing != nullptr);

  EXPECT_EQ(plugin->dispatchText(effGetEffectName), twin.effectName());
  EXPECT_EQ(plugin->dispatchText(effGetVendorString), twin.vendorString());
  EXPECT_EQ(plugin->dispatchText(effGetProductString), twin.productString());
  // Unary plus turns the enumerators into int so the braced list has one element type.
  for (int opcode : {+effGetVendorVersion, +effGetVstVersion, +effGetPlugCategory, +effGetProgram, +effGetTailSize}) {
    EXPECT_EQ(plugin->dispatch(opcode), twin.dispatch(opcode)) << "opcode " << opcode;
  }
  for (const char* text : {"receiveVstEvents", "receiveVstMidiEvent", "sendVstEvents", "bypass", "nonsense"}) {
    // "nonsense" checks that both answer an unknown capability alike.
    EXPECT_EQ(plugin->dispatchWithText(effCanDo, 0, text), twin.canDo(text)) << text;
  }
  for (int i = 0; i < t.numParams; ++i) {
    EXPECT_EQ(plugin->dispatchText(effGetParamName, i), twin.parameterName(i)) << "parameter " << i;
    EXPECT_EQ(plugin->dispatchText(effGetParamLabel, i), twin.parameterLabel(i)) << "parameter " << i;
    EXPECT_EQ(plugin->dispatchText(effGetParamDisplay, i), twin.parameterDisplay(i)) << "parameter " << i;
    EXPECT_EQ(plugin->dispatch(effCanBeAutomated, i), twin.dispatch(effCanBeAutomated, i)) << "parameter " << i;
    const float value = plugin->getParameter(i);
    // Compared as bit patterns, so a sign or NaN payload difference also counts.
    EXPECT_EQ(std::bit_cast<uint32_t>(value), std::bit_cast<uint32_t>(twin.getParameter(i))) << "parameter " << i;
  }
  // Displays of values across the range: number formatting and the decibel
  // display (which calls the runtime's log10) agree to the character.
  for (int i = 0; i < t.numParams; i += 3) {
    for (float v : {0.0f, 0.013f, 0.37f, 0.5f, 0.999f, 1.0f}) {
      setBoth(i, v);
      EXPECT_EQ(plugin->dispatchText(effGetParamDisplay, i), twin.parameterDisplay(i))
          << "parameter " << i << " = " << v;
      EXPECT_EQ(plugin->getParameter(i), twin.getParameter(i));
    }
  }
  for (int p = 0; p < t.numPrograms; ++p) {
    int32_t answered = 0;
    bool twinAnswered = false;
    // answered receives the plug-in's return value; only whether it is nonzero is compared with
    // the twin's flag.
    EXPECT_EQ(plugin->dispatchText(effGetProgramNameIndexed, p, &answered), twin.programNameIndexed(p, &twinAnswered));
    EXPECT_EQ(answered != 0, twinAnswered);
  }
  EXPECT_EQ(plugin->dispatchText(effGetProgramName), twin.programName());

  // The requests the entry point sent, in order.
  std::vector<int32_t> twinRequests;
  for (const HostRequest& request : twin.requests()) twinRequests.push_back(request.opcode);
  // The twin's requests were recorded since its load, as the emulated ones were since the plug-in
  // was created in freshPair.
  EXPECT_EQ(emulatedRequests, twinRequests);
}

TEST_P(ShippedDllTest, ImportsNothingTheLoaderLacks) {
  EXPECT_EQ(loader->unimplementedImports(*module), std::vector<std::string>{});
}

// Without a display the editor's window cannot be created: opening,
// idling and closing it must still run through without touching anything.
TEST_P(ShippedDllTest, OpensAndClosesItsEditorHeadless) {
  if (!(plugin->record().flags & effFlagsHasEditor)) GTEST_SKIP() << "this build has no editor";
  // effEditGetRect writes a pointer to its rectangle into this emulated word; the rectangle is
  // then read from the address found there.
  const uint32_t slot = plugin->allocate(4);
  EXPECT_EQ(plugin->dispatch(effEditGetRect, 0, 0, slot), 1);
  ERect rect{};
  ASSERT_NE(loader->machine().read32(slot), 0u);
  loader->machine().read(loader->machine().read32(slot), &rect, sizeof(rect));
  EXPECT_GT(rect.right - rect.left, 0);
  EXPECT_GT(rect.bottom - rect.top, 0);
  EXPECT_EQ(plugin->dispatch(effEditOpen, 0, 0, 0x00020040), 1);
  plugin->dispatch(effEditIdle);
  plugin->dispatch(effEditClose);
  // The same handle value is passed to both opens; the second shows the close left the editor able
  // to open again.
  EXPECT_EQ(plugin->dispatch(effEditOpen, 0, 0, 0x00020040), 1) << "a second open after a close";
  EXPECT_EQ(plugin->close(), 1);
  // Closing the effect must unregister the editor's window class even though no window was ever
  // made.
  EXPECT_EQ(loader->windowsUi().registeredClasses(), 0u);
}

TEST_P(ShippedDllTest, HandsOutTheSameChunks) {
  for (bool preset : {false, true}) {
    const std::vector<uint8_t> chunk = plugin->getChunk(preset);
    EXPECT_FALSE(chunk.empty());
    EXPECT_EQ(chunk, twin.getChunk(preset)) << (preset ? "preset" : "bank");
  }
  // A changed state saved natively restores in the emulated plug-in, and the other way round.
  for (int i = 0; i < twin.effect()->numParams; i += 4) twin.setParameter(i, static_cast<float>(i % 10) / 10.0f);
  if (GetParam().hasPrograms) twin.setProgram(2);
  const std::vector<uint8_t> saved = twin.getChunk(false);
  // The emulated side moves to the same program first, so both apply the bank with the same
  // current program.
  if (GetParam().hasPrograms) plugin->dispatch(effSetProgram, 0, 2);
  EXPECT_EQ(plugin->setChunk(saved, false), twin.setChunk(saved, false));
  EXPECT_EQ(plugin->getChunk(false), saved);
  for (int i = 0; i < twin.effect()->numParams; ++i) {
    EXPECT_EQ(plugin->getParameter(i), twin.getParameter(i)) << "parameter " << i;
  }
  const std::vector<uint8_t> preset = plugin->getChunk(true);
  // The reverse direction: a preset saved by the emulated plug-in restores in the twin and comes
  // back byte for byte.
  EXPECT_EQ(twin.setChunk(preset, true), plugin->setChunk(preset, true));
  EXPECT_EQ(twin.getChunk(true), preset);
}

TEST_P(ShippedDllTest, SurvivesCloseAndUnloadWithNothingLeft) {
  if (plugin->record().flags & effFlagsHasEditor) {
    // While the effect is open, the live UI objects are the bitmaps its editor loaded.
    EXPECT_EQ(loader->windowsUi().liveObjects(), GetParam().editorBitmaps);
  }
  startBoth(48000.0f, 256);
  std::vector<float> left(256), right(256);
  float* outputs[2] = {left.data(), right.data()};
  // One processed block gives close state from a running effect to tear down.
  plugin->processReplacing(nullptr, outputs, 256);
  EXPECT_EQ(plugin->close(), 1);
  EXPECT_FALSE(plugin->created());
  // The plug-in object goes before the counts are taken, so the comparison includes whatever its
  // destruction frees.
  plugin.reset();
  // The plug-in freed everything it allocated, and its editor's window
  // class and bitmaps went with it.
  EXPECT_EQ(loader->machine().heap().liveBlocks(), blocksBeforeEffect);
  EXPECT_EQ(loader->windowsUi().liveObjects(), 0u);
  EXPECT_EQ(loader->windowsUi().registeredClasses(), 0u);
  EXPECT_NO_THROW(loader->unload(*module));
  EXPECT_EQ(loader->findModule(std::string(GetParam().name) + ".dll"), nullptr);
  // Nothing may reach the emulated console during the whole life of the plug-in.
  EXPECT_EQ(loader->msvcrt().consoleOutput(), "") << "the plug-in printed something";
}

TEST_P(ShippedDllTest, RendersTheSameSamplesAsItsTwin) {
  // 4095 is the last frame of the first 4096-frame block, and 9000 still falls inside the shorter
  // 12000-frame render.
  const std::vector<Note> spread = {{0, 36, 127},   {5, 38, 100},    {700, 40, 64},  {1500, 42, 90}, {2047, 44, 110},
                                    {3001, 46, 30}, {4095, 37, 127}, {6000, 48, 80}, {9000, 39, 100}};
  // Brakkum2's reverb runs on every sample, so its emulation is the slow one: shorter renders.
  const bool slow = std::string(GetParam().name) == "Brakkum2";
  const int frames = slow ? 12000 : 24000;
  const std::vector<RenderCase> cases = {
      {"block 512, defaults", 512, frames, spread, false, {}},
      {"block 64, changed parameters", 64, frames, spread, true, {}},
      {"block 441, notes on block edges",
       441,
       frames,
       {{0, 36, 127}, {440, 38, 127}, {441, 40, 127}, {881, 42, 60}, {882, 44, 60}},
       false,
       {}},
      {"block 1", 1, 3000, {{0, 36, 127}, {17, 40, 100}, {1200, 38, 50}}, false, {}},
      {"block 4096", 4096, frames, spread, true, {}},
      {"block 256, values far out of range", 256, frames / 2, spread, false, {}, true},
  };
  for (const RenderCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh pair per case, since both libraries keep process-wide noise state that would
    // otherwise carry over.
    freshPair();
    renderAndCompare(c);
    // A failed ASSERT in freshPair or renderAndCompare only returns from that function, so the
    // loop checks and stops here.
    if (HasFatalFailure()) return;
  }
  if (GetParam().hasPrograms) {
    freshPair();
    // With blocks of 256, the change at frame 4000 takes effect before the block starting at 3840.
    renderAndCompare({"block 256, program changes", 256, frames, spread, false, {{0, 1}, {4000, 2}, {8000, 0}}});
  }
}

TEST_P(ShippedDllTest, OpensThroughTheHarnessLikeItsTwin) {
  PluginHost emulated;
  // The harness loads the .dll through the emulator, the way vstinfo and drumrender open it.
  ASSERT_EQ(emulated.load(dllPath(GetParam())), LoadStatus::loaded) << emulated.error();
  EXPECT_EQ(emulated.effect()->numParams, twin.effect()->numParams);
  EXPECT_EQ(emulated.effect()->uniqueID, twin.effect()->uniqueID);
  EXPECT_EQ(emulated.effectName(), twin.effectName());
  EXPECT_EQ(emulated.parameterDisplay(1), twin.parameterDisplay(1));
  EXPECT_EQ(emulated.getChunk(false), twin.getChunk(false));
  EXPECT_EQ(emulated.countRequests(audioMasterVersion), twin.countRequests(audioMasterVersion));

  emulated.start(44100.0f, 300);
  twin.start(44100.0f, 300);
  EXPECT_EQ(emulated.countRequests(audioMasterWantMidi), twin.countRequests(audioMasterWantMidi));
  const std::vector<MidiMessage> notes = {{3, 0x90, 36, 120}, {150, 0x90, 38, 90}};
  EXPECT_EQ(emulated.sendMidi(notes), twin.sendMidi(notes));
  std::vector<float> l1(300), r1(300), l2(300), r2(300);
  // ASSERT stops at the first block that differs, naming it.
  for (int block = 0; block < 10; ++block) {
    emulated.renderStereo(l1.data(), r1.data(), 300);
    twin.renderStereo(l2.data(), r2.data(), 300);
    ASSERT_EQ(std::memcmp(l1.data(), l2.data(), 300 * sizeof(float)), 0) << "block " << block;
    ASSERT_EQ(std::memcmp(r1.data(), r2.data(), 300 * sizeof(float)), 0) << "block " << block;
  }
  EXPECT_EQ(emulated.close(), 1);
}

// Test names use the plug-in's name instead of a parameter index.
INSTANTIATE_TEST_SUITE_P(Dlls, ShippedDllTest, testing::ValuesIn(kShipped),
                         [](const testing::TestParamInfo<Shipped>& info) { return std::string(info.param.name); });

#ifdef DRUMRENDER_PATH
// The audio data of a WAV file (its "data" chunk).
std::vector<char> wavData(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Walks the RIFF chunks from offset 12, past the RIFF header and form type: each is a 4-byte id,
  // a 4-byte size and size bytes padded to an even length, so a 16-byte chunk at 12 leads to the
  // next at 36.
  for (size_t at = 12; at + 8 <= file.size();) {
    uint32_t size;
    std::memcpy(&size, &file[at + 4], 4);
    if (std::memcmp(&file[at], "data", 4) == 0) {
      // Cut at the end of the file when the stated size runs past it.
      return std::vector<char>(file.begin() + static_cast<long>(at + 8),
                               file.begin() + static_cast<long>(std::min<size_t>(at + 8 + size, file.size())));
    }
    at += 8 + size + (size & 1);
  }
  // No data chunk gives an empty vector, which the size check then fails.
  return {};
}

TEST(DrumrenderOnTheDll, WritesTheSameAudioAsWithTheLinuxTwin) {
  // kShipped[0] is Trommex, rendered against its native TROMMEX_SO.
  const std::string dll = dllPath(kShipped[0]);
  ASSERT_TRUE(std::filesystem::exists(dll)) << dll << " is missing: the windows-x86 build makes it (make dist)";
  const std::string folder = testing::TempDir();
  const std::string fromDll = folder + "/peloader-trommex-dll.wav", fromSo = folder + "/peloader-trommex-so.wav";
  // The same options for both renders, so only the plug-in differs.
  const std::string options = " --bits 32f --block 333 --set 3=0.25 --tail 0.5 ";
  // The tools' output is discarded; only a zero status is required.
  ASSERT_EQ(std::system(
                (std::string(DRUMRENDER_PATH) + " --plugin " + dll + options + "--out " + fromDll + " >/dev/null 2>&1")
                    .c_str()),
            0);
  ASSERT_EQ(std::system((std::string(DRUMRENDER_PATH) + " --plugin " + TROMMEX_SO + options + "--out " + fromSo +
                         " >/dev/null 2>&1")
                            .c_str()),
            0);
  const std::vector<char> a = wavData(fromDll), b = wavData(fromSo);
  // 44100 * 8 bytes is one second of two channels of 32-bit floats.
  EXPECT_GT(a.size(), 44100u * 8);
  // Only the data chunks are compared, so the file headers take no part.
  EXPECT_TRUE(a == b) << "the audio of the two renders differs";
  std::filesystem::remove(fromDll);
  std::filesystem::remove(fromSo);
}
#endif

}  // namespace
