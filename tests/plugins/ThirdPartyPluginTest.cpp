// The harness against Linux VST 2.4 plug-ins built elsewhere (Debian's
// zam-plugins): they load through their "main" entry, show their identity,
// and process a block of audio.
#include <cmath>

#include "PluginTestSupport.h"

namespace plugin_test {
namespace {

// One row per third-party library: where it is installed and what a host should read from it. The
// name field also labels each test instance through the naming lambda of the instantiation.
struct ThirdPartyCase {
  const char* name;
  const char* path;
  const char* effectName;
  int numParams;
  const char* firstParamName;  // null when there are none
};

// gtest finds this PrintTo by argument-dependent lookup, so a failing case is shown by its name
// and not as the raw bytes of the struct.
void PrintTo(const ThirdPartyCase& c, std::ostream* out) {
  *out << c.name;
}

class ThirdPartyPluginTest : public testing::TestWithParam<ThirdPartyCase> {};

TEST_P(ThirdPartyPluginTest, IdentityAsAHostSeesIt) {
  const ThirdPartyCase& c = GetParam();
  auto host = loadPlugin(c.path);
  ASSERT_TRUE(host->isOpen()) << host->error();
  EXPECT_EQ(host->effect()->magic, kEffectMagic);
  EXPECT_EQ(host->effectName(), c.effectName);
  EXPECT_EQ(host->effect()->numParams, c.numParams);
  // Checked only when the case lists a name, since a plug-in with no parameters has no index 0 to
  // ask about.
  if (c.firstParamName) {
    EXPECT_EQ(host->parameterName(0), c.firstParamName);
  }
  EXPECT_EQ(host->dispatch(effGetPlugCategory), kPlugCategEffect);
  EXPECT_EQ(host->close(), 1);
}

TEST_P(ThirdPartyPluginTest, ProcessesASineIntoAFiniteSignal) {
  auto host = loadPlugin(GetParam().path);
  ASSERT_TRUE(host->isOpen()) << host->error();
  const AEffect& effect = *host->effect();
  ASSERT_GE(effect.numInputs, 1);
  ASSERT_GE(effect.numOutputs, 1);
  constexpr int kFrames = 512;
  host->start(48000.0f, kFrames);

  std::vector<std::vector<float>> inputs(static_cast<size_t>(effect.numInputs), std::vector<float>(kFrames));
  // Outputs are prefilled with 9.0, so a sample the plug-in never writes fails the bound of 8
  // below.
  std::vector<std::vector<float>> outputs(static_cast<size_t>(effect.numOutputs), std::vector<float>(kFrames, 9.0f));
  for (auto& channel : inputs) {
    // A 440 Hz sine at half scale for a 48 kHz rate, the same in every input channel and in every
    // block.
    for (int i = 0; i < kFrames; ++i)
      channel[static_cast<size_t>(i)] = 0.5f * std::sin(2.0f * 3.14159265f * 440.0f * i / 48000.0f);
  }
  std::vector<float*> in, out;
  for (auto& channel : inputs) in.push_back(channel.data());
  for (auto& channel : outputs) out.push_back(channel.data());

  double energy = 0.0;
  // Only channel 0 is summed. As a scale, 4096 samples of a 0.5 sine carry about 4096 × 0.125 =
  // 512, so the threshold of 1.0 only catches near silence.
  for (int block = 0; block < 8; ++block) {
    host->processReplacing(in.data(), out.data(), kFrames);
    for (float sample : outputs[0]) {
      ASSERT_TRUE(std::isfinite(sample));
      EXPECT_LT(std::fabs(sample), 8.0f) << "output left unwritten or wild";
      energy += static_cast<double>(sample) * sample;
    }
  }
  EXPECT_GT(energy, 1.0) << "a half-scale sine came out (nearly) silent";
  // Processing is switched off after the blocks, and the host object ends with the test.
  host->mainsChanged(false);
}

INSTANTIATE_TEST_SUITE_P(
    ZamPlugins, ThirdPartyPluginTest,
    testing::Values(ThirdPartyCase{"ZamAutoSat", "/usr/lib/vst/ZamAutoSat-vst.so", "ZamAutoSat", 0, nullptr},
                    ThirdPartyCase{"ZamTube", "/usr/lib/vst/ZamTube-vst.so", "ZamTube", 7, "Tube Drive"}),
    [](const testing::TestParamInfo<ThirdPartyCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace plugin_test
