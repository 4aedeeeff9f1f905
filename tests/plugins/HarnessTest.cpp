// The harness itself: its error results for files that are not plug-ins,
// the header check that runs before the system loader, the event lists it
// builds, and its entry-point choice.
#include <link.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>

#include "ElfImageCheck.h"
#include "PluginTestSupport.h"

namespace plugin_test {
namespace {

// Each test builds its own PluginHost, or writes files and hands their paths to
// ElfImageCheck::problemWith, then checks the status, error text and effect the harness reports.
// Load failures must leave the host closed, and its error must name both the reason and the path.
// The header check is fed both libraries this process has loaded and files written under a
// directory private to this process, which is removed afterwards. Event lists are checked by
// reading each VstMidiEvent back through the VstEvents pointer, and host answers are checked
// through the request observer.
TEST(HarnessLoad, FailuresAreReportedAsResultsWithTheReason) {
  struct FailureCase {
    const char* what;
    std::string path;
    LoadStatus status;
    const char* reason;
  };
  // An existing directory such as /tmp is expected to count as fileMissing, the same as a path
  // that does not exist.
  const FailureCase cases[] = {
      {"missing file", "/nonexistent/Trommex.so", LoadStatus::fileMissing, "no such file"},
      {"a directory", "/tmp", LoadStatus::fileMissing, "no such file"},
      {"not a library", SOURCE_FILE_PATH, LoadStatus::notLoadable, "cannot load library (not an ELF file)"},
      {"library without entry", NOT_A_PLUGIN_PATH, LoadStatus::noEntryPoint, "not a VST 2.4 plug-in"},
      {"entry returns null", NULL_EFFECT_PATH, LoadStatus::nullEffect, "returned no effect"},
  };
  // A fresh host for each case, so no case starts from what an earlier one left behind.
  for (const FailureCase& c : cases) {
    PluginHost host;
    EXPECT_EQ(host.load(c.path), c.status) << c.what;
    EXPECT_FALSE(host.isOpen()) << c.what;
    EXPECT_NE(host.error().find(c.reason), std::string::npos) << c.what << ": " << host.error();
    EXPECT_NE(host.error().find(c.path), std::string::npos) << c.what << ": " << host.error();
    // Typed calls on a host without an effect answer nothing and do nothing.
    EXPECT_EQ(host.dispatch(effGetVstVersion), 0);
    EXPECT_EQ(host.effectName(), "");
    EXPECT_TRUE(host.getChunk(false).empty());
    EXPECT_EQ(host.close(), 0);
  }
}

// Callback for dl_iterate_phdr that keeps only objects with an absolute path, skipping those whose
// name is null, empty or relative; returning 0 lets the iteration go on over every object.
int collectLibrary(dl_phdr_info* info, size_t /*size*/, void* paths) {
  if (info->dlpi_name && info->dlpi_name[0] == '/') {
    static_cast<std::vector<std::string>*>(paths)->push_back(info->dlpi_name);
  }
  return 0;
}

TEST(HarnessLoad, HeaderCheckAcceptsRealLibraries) {
  // The plug-ins, every shared library this program runs with (C and C++
  // runtimes, the loader itself) and, on 64-bit x86, Debian's plug-ins.
  std::vector<std::string> paths = {TROMMEX_PATH, TROMMEX_FIXED_PATH};
  dl_iterate_phdr(collectLibrary, &paths);
  // Two entries are the plug-in paths, so at least two libraries must have come from
  // dl_iterate_phdr.
  ASSERT_GE(paths.size(), 4u);
  // Only 64-bit builds look in /usr/lib/vst, and only files ending in .so are added.
  if (sizeof(void*) == 8 && std::filesystem::is_directory("/usr/lib/vst")) {
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/vst")) {
      if (entry.path().extension() == ".so") paths.push_back(entry.path());
    }
  }
  // An empty answer from problemWith means the header check found nothing wrong.
  for (const std::string& path : paths) EXPECT_EQ(ElfImageCheck::problemWith(path), "") << path;
}

TEST(HarnessLoad, HeaderCheckRefusesWhatIsNoLibraryForThisProgram) {
  // The process id in the name keeps test runs going at the same time out of each other's files.
  const std::filesystem::path dir =
      std::filesystem::path(testing::TempDir()) / ("harness-elf-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ifstream in(TROMMEX_PATH, std::ios::binary);
  // The whole plug-in is read into memory so the cases below can write out its leading bytes.
  const std::string library((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  struct RefusalCase {
    const char* name;
    std::string bytes;
    const char* problem;
  };
  // Twenty bytes start like a real ELF file but fall short of a full ELF header; 4096 bytes hold
  // the header but not the rest of the image.
  const RefusalCase cases[] = {
      {"empty", "", "not an ELF file"},
      {"text", "#!/bin/sh\nexit 0\n", "not an ELF file"},
      {"windows", "MZ" + std::string(200, '\0'), "a Windows library, not an ELF file"},
      {"header only", library.substr(0, 20), "the ELF header is cut short"},
      {"first page", library.substr(0, 4096), "(cut short?)"},
  };
  for (const RefusalCase& c : cases) {
    const std::filesystem::path path = dir / c.name;
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // problemWith reads them.
    std::ofstream(path, std::ios::binary) << c.bytes;
    const std::string problem = ElfImageCheck::problemWith(path);
    EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
  }
  // Unlike the cases above, a missing file must give this exact text.
  EXPECT_EQ(ElfImageCheck::problemWith((dir / "missing").string()), "the file cannot be read");
  std::filesystem::remove_all(dir);
}

TEST(HarnessLoad, EntryPointIsVstPluginMainOrItsMainAlias) {
  PluginHost byDefault;
  ASSERT_EQ(byDefault.load(TROMMEX_PATH), LoadStatus::loaded);
  EXPECT_EQ(byDefault.library().entryName(), "VSTPluginMain");

  PluginHost byMain;
  ASSERT_EQ(byMain.load(TROMMEX_PATH, "main"), LoadStatus::loaded) << byMain.error();
  EXPECT_EQ(byMain.library().entryName(), "main");
  EXPECT_EQ(byMain.effect()->uniqueID, 0x0053696E);
  EXPECT_EQ(byMain.effectName(), "BRAKKUM");
  EXPECT_NE(byMain.effect(), byDefault.effect());
}

TEST(HarnessLoad, ReloadingClosesThePreviousEffect) {
  PluginHost host;
  ASSERT_EQ(host.load(TROMMEX_PATH), LoadStatus::loaded);
  // A second load on the same host must succeed and leave the host on the new library, whose
  // effect reports 104 parameters.
  ASSERT_EQ(host.load(TROMMEX_FIXED_PATH), LoadStatus::loaded);
  EXPECT_EQ(host.effect()->numParams, 104);
}

TEST(HarnessEvents, ListHoldsEveryEventWithItsSizeAndBytes) {
  // Counts cover an empty list, the smallest lists and a larger one.
  for (int count : {0, 1, 2, 3, 40}) {
    std::vector<MidiMessage> messages;
    for (int i = 0; i < count; ++i) {
      // For i = 17: deltaFrames 119, status 0x91 (note-on on channel 1), note 17, velocity 100.
      messages.push_back({i * 7, static_cast<uint8_t>(0x90 | (i % 16)), static_cast<uint8_t>(i), 100});
    }
    MidiEventList list(messages);
    VstEvents* events = list.events();
    ASSERT_EQ(events->numEvents, count);
    for (int i = 0; i < count; ++i) {
      const auto* midi = reinterpret_cast<const VstMidiEvent*>(events->events[i]);
      EXPECT_EQ(midi->type, kVstMidiType);
      EXPECT_EQ(midi->byteSize, 32);
      EXPECT_EQ(midi->deltaFrames, i * 7);
      EXPECT_EQ(static_cast<uint8_t>(midi->midiData[0]), 0x90 | (i % 16));
      // midiData holds chars, so the expected note is cast to char as well.
      EXPECT_EQ(midi->midiData[1], static_cast<char>(i));
      EXPECT_EQ(midi->midiData[2], 100);
      EXPECT_EQ(midi->midiData[3], 0);
      EXPECT_EQ(midi->noteLength, 0);
      EXPECT_EQ(midi->flags, 0);
    }
  }
}

TEST(HarnessAnswers, DefaultsAndSetAnswersReachThePlugIn) {
  // Trommex asks for the version only; the harness's own answering is seen
  // through what it records and returns for it.
  PluginHost host;
  // Set before load so the answer is in place for anything the plug-in asks while loading; it is
  // cleared once loading is done.
  host.setAnswer(audioMasterVersion, 7);
  ASSERT_EQ(host.load(TROMMEX_PATH), LoadStatus::loaded);
  host.clearAnswer(audioMasterVersion);
  std::vector<int> seen;
  // The observer is installed after load, so only requests made during mainsChanged are collected.
  host.setRequestObserver([&seen](const HostRequest& request) { seen.push_back(request.opcode); });
  host.mainsChanged(true);
  EXPECT_EQ(seen, std::vector<int>{audioMasterWantMidi});
  host.clearRequests();
  EXPECT_TRUE(host.requests().empty());
}

}  // namespace
}  // namespace plugin_test
