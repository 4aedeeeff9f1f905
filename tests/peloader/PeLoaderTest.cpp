// The loader on small DLLs built for these tests (dlls/): mapping and
// relocation, imports by name and by ordinal, start-up and shutdown,
// calling conventions, and the ways a load or a run fails.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "Kernel32Api.h"
#include "MsvcrtApi.h"
#include "PeError.h"
#include "PeLoader.h"
#include "WindowsUiApi.h"
#include "X86Machine.h"

namespace {

const std::string kDlls = TEST_DLL_DIR;
constexpr uint32_t kBasicBase = 0x50000000;  // pebasic.dll's preferred base

class PeLoaderTest : public testing::Test {
 protected:
  PeLoaderTest() { loader.msvcrt().setEcho(false); }

  LoadedModule& loadBasic(uint32_t base = 0) { return loader.load(kDlls + "/pebasic.dll", base); }

  uint32_t call(LoadedModule& m, const char* name, const std::vector<uint32_t>& args = {}) {
    const uint32_t address = loader.exportAddress(m, name);
    EXPECT_NE(address, 0u) << name;
    return loader.machine().call(address, args);
  }

  const std::vector<std::string>& debugOutput() { return loader.kernel32().debugOutput(); }

  PeLoader loader;
};

// Everything whose answer depends on where the image sits: pointers to
// strings and functions stored in the image, which only base relocations
// make right away from the preferred base.
void expectPositionDependentCodeWorks(PeLoader& loader, LoadedModule& m) {
  X86Machine& cpu = loader.machine();
  auto call = [&](const char* name, const std::vector<uint32_t>& args) {
    return cpu.call(loader.exportAddress(m, name), args);
  };
  EXPECT_EQ(cpu.readString(call("greeting", {})), "relocated pointers work");
  EXPECT_EQ(call("wordLength", {0}), 5u);
  EXPECT_EQ(call("wordLength", {2}), 5u);
  EXPECT_EQ(call("wordLength", {1}), 4u);
  EXPECT_EQ(static_cast<int32_t>(call("applyTable", {0, 21})), 42);
  EXPECT_EQ(static_cast<int32_t>(call("applyTable", {1, 21})), -21);
}

TEST_F(PeLoaderTest, LoadsAtItsPreferredBaseAndRunsStartUpAndShutdown) {
  LoadedModule& m = loadBasic();
  EXPECT_EQ(m.base, kBasicBase);
  EXPECT_TRUE(m.started);
  // The C++ runtime constructed the library's static object before DllMain saw the attach.
  EXPECT_EQ(debugOutput(), (std::vector<std::string>{"constructed", "attach"}));
  expectPositionDependentCodeWorks(loader, m);

  const uint32_t size = m.size;  // the module record goes with the unload
  loader.unload(m);
  EXPECT_EQ(debugOutput(), (std::vector<std::string>{"constructed", "attach", "detach", "destroyed"}));
  EXPECT_EQ(loader.findModule("pebasic.dll"), nullptr);
  EXPECT_EQ(loader.findModule("peordinal.dll"), nullptr) << "the dependency goes with its last user";
  EXPECT_TRUE(loader.machine().isFree(kBasicBase, size));
}

TEST_F(PeLoaderTest, RelocatesWhenLoadedAwayFromItsBase) {
  LoadedModule& m = loadBasic(0x58000000);
  EXPECT_EQ(m.base, 0x58000000u);
  expectPositionDependentCodeWorks(loader, m);
}

TEST_F(PeLoaderTest, MovesAsideWhenItsPreferredRangeIsTaken) {
  loader.machine().map(kBasicBase, 0x10000, "something else");
  LoadedModule& m = loadBasic();
  EXPECT_NE(m.base, kBasicBase);
  EXPECT_TRUE(m.base >= 0x10000000u && m.base % 0x10000 == 0);
  expectPositionDependentCodeWorks(loader, m);
}

TEST_F(PeLoaderTest, RefusesARequestedBaseThatIsTaken) {
  loader.machine().map(0x58000000, 0x1000, "something else");
  EXPECT_THROW(loadBasic(0x58000000), PeError);
  EXPECT_EQ(loader.findModule("pebasic.dll"), nullptr);
}

TEST_F(PeLoaderTest, BindsImportsByNameAndByOrdinalFromALibraryBesideIt) {
  LoadedModule& m = loadBasic();
  bool byOrdinal = false, byName = false;
  for (const PeImport& imp : m.imports) {
    if (imp.dll != "peordinal.dll") continue;
    byOrdinal |= imp.name.empty() && imp.ordinal == 7;
    byName |= imp.name == "quadruple";
  }
  ASSERT_TRUE(byOrdinal && byName) << "the test library must import one function each way";
  EXPECT_EQ(call(m, "useOrdinalImports", {5}), 35u);  // 3 * 5 + 4 * 5

  LoadedModule* neighbour = loader.findModule("peordinal");
  ASSERT_NE(neighbour, nullptr);
  EXPECT_EQ(neighbour->base, 0x51000000u);
  EXPECT_EQ(loader.exportAddress(*neighbour, uint16_t{7}), neighbour->base + neighbour->image->exportByOrdinal(7)->rva);
  EXPECT_EQ(loader.machine().call(loader.exportAddress(*neighbour, uint16_t{8}), {6}), 24u);
  EXPECT_EQ(loader.exportAddress(*neighbour, "triple"), 0u) << "exported by ordinal only";
  EXPECT_EQ(loader.exportAddress(*neighbour, uint16_t{9}), 0u);
}

TEST_F(PeLoaderTest, FollowsTheCallingConventionsOfExportsAndImports) {
  LoadedModule& m = loadBasic();
  X86Machine& cpu = loader.machine();
  EXPECT_EQ(call(m, "add", {40, 2}), 42u);
  EXPECT_EQ(call(m, "multiply", {6, 7}), 42u);  // stdcall, exported undecorated
  // stdcall imports pop their own arguments: a stub that got it wrong would
  // leave the loop's stack off by a word per call.
  EXPECT_EQ(call(m, "lastErrorLoop", {100}), 5050u);
  // A float result comes back in ST0; calls in a row keep the x87 stack balanced.
  for (float x : {3.0f, -1.25f, 1e-3f, 8.0f, 1.5f, 2.0f, 7.0f, 9.0f, 11.0f}) {
    EXPECT_EQ(cpu.callFloat(loader.exportAddress(m, "scaled"), {std::bit_cast<uint32_t>(x)}), x * 0.5f);
  }
  // A double argument spans two words; the imported log10 answers in ST0 too.
  const double x = 1000.0;
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  EXPECT_EQ(call(m, "log10Times1000", {static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32)}), 3000u);
}

TEST_F(PeLoaderTest, RunsTheRuntimeThroughHeapThreadStorageExceptionsAndConsole) {
  LoadedModule& m = loadBasic();
  const size_t blocksBefore = loader.machine().heap().liveBlocks();
  EXPECT_EQ(call(m, "heapRoundTrip", {10}), 10u);  // nine 'a', then "b"
  EXPECT_EQ(loader.machine().heap().liveBlocks(), blocksBefore);
  EXPECT_EQ(call(m, "bumpThreadCounter"), 1u);
  EXPECT_EQ(call(m, "bumpThreadCounter"), 2u);
  EXPECT_EQ(call(m, "throwAndCatch", {4}), 40u);
  EXPECT_EQ(static_cast<int32_t>(call(m, "throwAndCatch", {0})), -1);
  const uint32_t written = call(m, "printToStderr", {42});
  EXPECT_EQ(loader.msvcrt().consoleOutput(), "42 abc  3.14|");
  EXPECT_EQ(written, 13u);
}

TEST_F(PeLoaderTest, AnswersBitmapAndWindowClassCallsAsAMachineWithoutDisplay) {
  LoadedModule& m = loadBasic();
  const uint32_t strip = loader.machine().allocateStatic(8);
  loader.machine().writeString(strip, "strip");  // resource names ignore case
  const uint32_t byNumber = 101;                 // MAKEINTRESOURCE(101)
  struct Case {
    uint32_t name;
    uint32_t dibSection;
    int32_t expected;
  };
  const Case cases[] = {
      {byNumber, 0, 5 * 10000 + 3 * 100 + 32},  // device-dependent: the screen's depth
      {byNumber, 1, 5 * 10000 + 3 * 100 + 24},  // DIB section: the resource's own depth
      {strip, 0, 4 * 10000 + 2 * 100 + 32},    {strip, 1, 4 * 10000 + 2 * 100 + 8}, {999, 0, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<int32_t>(call(m, "bitmapShape", {c.name, c.dibSection})), c.expected)
        << "bitmap " << c.name << (c.dibSection ? " as DIB section" : "");
  }
  EXPECT_EQ(loader.windowsUi().liveObjects(), 0u);
  EXPECT_EQ(call(m, "windowClassRoundTrip"), 255u);
  EXPECT_EQ(loader.windowsUi().registeredClasses(), 0u);
}

TEST_F(PeLoaderTest, AnUnimplementedImportStopsTheRunNamingIt) {
  LoadedModule& m = loadBasic();
  EXPECT_EQ(loader.unimplementedImports(m),
            (std::vector<std::string>{"KERNEL32.dll!GetTempPathA", "msvcrt.dll!__badioinfo"}));
  // Called as a function, or read as a variable.
  for (const char* function : {"callsUnimplemented", "readUnimplementedData"}) {
    try {
      call(m, function);
      ADD_FAILURE() << function << " went through";
    } catch (const PeError& e) {
      const std::string expected =
          function == std::string("callsUnimplemented")
              ? "KERNEL32.dll!GetTempPathA"
              : "msvcrt.dll!__badioinfo is not implemented by the loader but the code uses it as a variable";
      EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(call(m, "add", {1, 2}), 3u) << "the process is still usable after a stopped run";
}

TEST_F(PeLoaderTest, ADllMainThatFailsIsDetachedAndUnloaded) {
  try {
    loader.load(kDlls + "/pefail.dll");
    FAIL() << "the load went through";
  } catch (const PeError& e) {
    EXPECT_NE(std::string(e.what()).find("DllMain of pefail.dll failed"), std::string::npos) << e.what();
  }
  EXPECT_EQ(debugOutput(), (std::vector<std::string>{"attach", "detach"}));
  EXPECT_EQ(loader.findModule("pefail.dll"), nullptr);
  EXPECT_TRUE(loader.machine().isFree(0x52000000, 0x1000));
  // Nothing is left that would keep the same library from loading again the same way.
  EXPECT_THROW(loader.load(kDlls + "/pefail.dll"), PeError);
}

TEST_F(PeLoaderTest, FailedLoadsSayWhy) {
  struct Case {
    std::string path;
    std::string expected;
  };
  const Case cases[] = {
      {kDlls + "/pemissing.dll", "nothere.dll"},
      {kDlls + "/absent.dll", "cannot open"},
      {kDlls + "/libpeordinal.a", "not a PE file"},
  };
  for (const Case& c : cases) {
    try {
      loader.load(c.path);
      ADD_FAILURE() << c.path << " loaded";
    } catch (const PeError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.path << ": " << e.what();
    }
  }
  EXPECT_EQ(loader.findModule("pemissing.dll"), nullptr);
}

TEST_F(PeLoaderTest, BadMemoryAccessesStopTheRunWithTheAddress) {
  LoadedModule& m = loadBasic();
  X86Machine& cpu = loader.machine();
  // wordLength(i) reads a pointer from a table: an index far out of range reads unmapped memory.
  try {
    cpu.call(loader.exportAddress(m, "wordLength"), {0x10000000});
    FAIL() << "the call went through";
  } catch (const PeError& e) {
    EXPECT_NE(std::string(e.what()).find("unmapped memory"), std::string::npos) << e.what();
  }
  // Code that jumps to a null pointer.
  EXPECT_THROW(cpu.call(0, {}), PeError);
  EXPECT_EQ(call(m, "add", {2, 2}), 4u);
}

// The runtime's memory functions work through the emulated memory a piece
// at a time: ranges longer than a piece, overlapping moves both ways, and
// sizes no plug-in could have, which end the run instead of costing the
// host that much memory.
TEST_F(PeLoaderTest, RuntimeMemoryFunctionsTakeAnySize) {
  X86Machine& cpu = loader.machine();
  auto crt = [&](const char* name, const std::vector<uint32_t>& args) {
    return cpu.call(loader.apis().resolve("msvcrt.dll", name), args);
  };
  constexpr uint32_t kSize = 200000;  // three host pieces and a bit
  const uint32_t a = cpu.heap().allocate(kSize + 16), b = cpu.heap().allocate(kSize + 16);
  std::vector<uint8_t> pattern(kSize + 16);
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(i * 7 + i / 251);
  auto reset = [&] { cpu.write(a, pattern.data(), pattern.size()); };
  auto bytesAt = [&](uint32_t address, size_t n) {
    std::vector<uint8_t> v(n);
    cpu.read(address, v.data(), n);
    return v;
  };

  reset();
  EXPECT_EQ(crt("memmove", {a + 16, a, kSize}), a + 16);  // overlapping, upwards
  EXPECT_EQ(bytesAt(a + 16, kSize), std::vector<uint8_t>(pattern.begin(), pattern.begin() + kSize));
  reset();
  crt("memmove", {a, a + 16, kSize});  // overlapping, downwards
  EXPECT_EQ(bytesAt(a, kSize), std::vector<uint8_t>(pattern.begin() + 16, pattern.begin() + 16 + kSize));

  reset();
  crt("memcpy", {b, a, kSize});
  EXPECT_EQ(crt("memcmp", {a, b, kSize}), 0u);
  cpu.fill(b + 150000, static_cast<uint8_t>(pattern[150000] + 1), 1);
  EXPECT_EQ(static_cast<int32_t>(crt("memcmp", {a, b, kSize})), -1);
  EXPECT_EQ(static_cast<int32_t>(crt("memcmp", {b, a, kSize})), 1);
  EXPECT_EQ(crt("memcmp", {a, b, 150000}), 0u) << "equal up to the difference";

  crt("memset", {b, 0x5a, kSize});
  cpu.fill(b + 140000, 0x11, 1);
  EXPECT_EQ(crt("memchr", {b, 0x11, kSize}), b + 140000);
  EXPECT_EQ(crt("memchr", {b, 0x11, 140000}), 0u);

  // strncpy: a short text is padded with zeros, a long one is cut without its zero.
  cpu.writeString(a, "drum");
  cpu.fill(b, 0x77, 16);
  crt("strncpy", {b, a, 8});
  EXPECT_EQ(bytesAt(b, 9), (std::vector<uint8_t>{'d', 'r', 'u', 'm', 0, 0, 0, 0, 0x77}));
  cpu.fill(b, 0x77, 16);
  crt("strncpy", {b, a, 2});
  EXPECT_EQ(bytesAt(b, 3), (std::vector<uint8_t>{'d', 'r', 0x77}));

  struct Huge {
    const char* name;
    std::vector<uint32_t> args;
  };
  // In the loader's small runtime data area, so that the end of mapped memory comes soon.
  const uint32_t s = cpu.allocateStatic(64);
  const Huge huge[] = {{"memcpy", {s, s + 8, 0xfffffff0u}}, {"memmove", {s + 8, s, 0xfffffff0u}},
                       {"memset", {s, 0, 0xfffffff0u}},     {"memcmp", {s, s, 0xfffffff0u}},
                       {"memchr", {s, 0x99, 0xfffffff0u}},  {"strncpy", {s, a, 0xfffffff0u}}};
  for (const Huge& h : huge) {
    try {
      crt(h.name, h.args);
      ADD_FAILURE() << h.name << " went through";
    } catch (const PeError& e) {
      const std::string text = e.what();
      EXPECT_TRUE(text.find("outside mapped memory") != std::string::npos ||
                  text.find("past the end of the address space") != std::string::npos)
          << h.name << ": " << text;
    }
  }
  EXPECT_EQ(crt("memcmp", {a, a, 4}), 0u) << "the process is still usable";
}

}  // namespace
