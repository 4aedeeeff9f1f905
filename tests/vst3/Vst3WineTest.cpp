// The Windows x64 VST3 bundles under Wine, through the project's VST3 host,
// against the Windows VST 2.4 DLLs: the same notes (odd frames) and values,
// and for Brakkum2 each of its programs, give the same samples, bit for bit,
// and the component state is the VST 2.4 chunk.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "DllTwinRender.h"
#include "Vst3Instrument.h"

namespace {

using dll_twin::windowsPath;

class Vst3UnderWine : public testing::TestWithParam<std::tuple<int, int32_t>> {};

TEST_P(Vst3UnderWine, SameSamplesAsTheVstDll) {
  const auto& [which, block] = GetParam();
  const dll_twin::Edition& edition = dll_twin::editions()[static_cast<size_t>(which)];
  for (int program = 0; program < edition.programs; ++program) {
    SCOPED_TRACE("program " + std::to_string(program));
    PluginHost vst;
    ASSERT_EQ(vst.load(windowsPath(PLUGIN_DIR, std::string(edition.name) + ".dll")), LoadStatus::loaded) << vst.error();
    vst.start(48000.0f, block);
    Vst3Instrument vst3;
    std::string error;
    // The bundle folder: the host finds Contents/x86_64-win/<Name>.vst3 in it.
    ASSERT_TRUE(vst3.load(windowsPath(PLUGIN_DIR, std::string("vst3/") + edition.name + ".vst3"), 48000, block, error))
        << error;
    if (edition.programs > 1) {
      vst.setProgram(program);
      ASSERT_TRUE(vst3.setProgram(program, error)) << error;
    }
    dll_twin::expectSameAsTwin(vst, vst3, edition, block);
  }
}

INSTANTIATE_TEST_SUITE_P(Editions, Vst3UnderWine,
                         testing::Combine(testing::Values(0, 1, 2), testing::Values(17, 4096)));

}  // namespace
