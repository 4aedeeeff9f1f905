// The Windows x64 CLAP libraries under Wine, through the project's CLAP host,
// against the Windows VST 2.4 DLLs: the same notes (both dialects, odd
// frames) and values give the same samples, bit for bit, and the state is
// the VST 2.4 chunk.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "ClapInstrumentHost.h"
#include "DllTwinRender.h"

namespace {

using Dialect = ClapInstrumentHost::Dialect;
using dll_twin::windowsPath;

class ClapUnderWine : public testing::TestWithParam<std::tuple<int, int32_t, Dialect>> {};

TEST_P(ClapUnderWine, SameSamplesAsTheVstDll) {
  const auto& [which, block, dialect] = GetParam();
  const dll_twin::Edition& edition = dll_twin::editions()[static_cast<size_t>(which)];
  PluginHost vst;
  ASSERT_EQ(vst.load(windowsPath(PLUGIN_DIR, std::string(edition.name) + ".dll")), LoadStatus::loaded) << vst.error();
  vst.start(48000.0f, block);
  ClapInstrumentHost clap;
  clap.setDialect(dialect);
  std::string error;
  ASSERT_TRUE(clap.load(windowsPath(PLUGIN_DIR, std::string("clap/") + edition.name + ".clap"), 48000, block, error))
      << error;
  dll_twin::expectSameAsTwin(vst, clap, edition, block);
}

INSTANTIATE_TEST_SUITE_P(Editions, ClapUnderWine,
                         testing::Combine(testing::Values(0, 1, 2), testing::Values(17, 4096),
                                          testing::Values(Dialect::midi, Dialect::clap)));

}  // namespace
