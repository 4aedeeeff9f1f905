// Both Trommex DLLs loaded the way a Windows host loads them: LoadLibraryA,
// the exported entry point, and the record read at its 64-bit offsets.
#include <gtest/gtest.h>

#include <cstring>

#include "PluginHost.h"
#include "PluginPath.h"

namespace {

// One DLL under test and the parameter count its record must report; the count also picks the
// expected last parameter name and chunk size.
struct Build {
  const char* dll;
  VstInt32 numParams;
};

class PluginLoadTest : public ::testing::TestWithParam<Build> {};

// Reads a T at a raw byte offset with memcpy, so the record is checked against fixed 64-bit
// Windows offsets however AEffect is declared here, and without alignment or aliasing concerns.
template <typename T>
T fieldAt(const AEffect* effect, size_t offset) {
  T value;
  std::memcpy(&value, reinterpret_cast<const unsigned char*>(effect) + offset, sizeof(T));
  return value;
}

TEST_P(PluginLoadTest, BothExportsReturnTheRecordAtItsWindowsOffsets) {
  const Build build = GetParam();
  // Each export gets a fresh host, so the first recorded request comes from that export's own
  // entry call.
  for (const char* entry : {"VSTPluginMain", "main"}) {
    SCOPED_TRACE(entry);
    PluginHost host;
    ASSERT_EQ(host.load(pluginPath(build.dll), entry), LoadStatus::loaded) << host.error();
    const AEffect* effect = host.effect();
    // The entry point asked for the host's version before building anything.
    const std::vector<HostRequest> requests = host.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].opcode, audioMasterVersion);
    EXPECT_EQ(requests[0].effect, nullptr);

    EXPECT_EQ(fieldAt<VstInt32>(effect, 0), 0x56737450);  // 'VstP'
    EXPECT_NE(fieldAt<void*>(effect, 8), nullptr);        // dispatcher
    EXPECT_NE(fieldAt<void*>(effect, 16), nullptr);       // process
    EXPECT_NE(fieldAt<void*>(effect, 24), nullptr);       // setParameter
    EXPECT_NE(fieldAt<void*>(effect, 32), nullptr);       // getParameter
    EXPECT_EQ(fieldAt<VstInt32>(effect, 40), 1);          // numPrograms
    EXPECT_EQ(fieldAt<VstInt32>(effect, 44), build.numParams);
    EXPECT_EQ(fieldAt<VstInt32>(effect, 48), 0);      // numInputs
    EXPECT_EQ(fieldAt<VstInt32>(effect, 52), 2);      // numOutputs
    EXPECT_EQ(fieldAt<VstInt32>(effect, 56), 0x131);  // editor, replacing, chunks, synth
    EXPECT_EQ(fieldAt<VstIntPtr>(effect, 64), 0);     // resvd1
    EXPECT_EQ(fieldAt<VstIntPtr>(effect, 72), 0);     // resvd2
    EXPECT_EQ(fieldAt<VstInt32>(effect, 80), 0);      // initialDelay
    EXPECT_EQ(fieldAt<float>(effect, 92), 1.0f);      // ioRatio
    EXPECT_NE(fieldAt<void*>(effect, 96), nullptr);   // object
    EXPECT_EQ(fieldAt<void*>(effect, 104), nullptr);  // user
    EXPECT_EQ(fieldAt<VstInt32>(effect, 112), 0x0053696E);
    EXPECT_EQ(fieldAt<VstInt32>(effect, 116), 1);     // version
    EXPECT_NE(fieldAt<void*>(effect, 120), nullptr);  // processReplacing
    // Every byte from 136 up to 191 must be zero, checked one byte at a time.
    for (size_t offset = 136; offset < 192; ++offset) EXPECT_EQ(fieldAt<unsigned char>(effect, offset), 0);
    // close() returns the dispatcher's answer to effClose, which must be 1 for both exports.
    EXPECT_EQ(host.close(), 1);
  }
}

TEST_P(PluginLoadTest, AnswersIdentityChunkAndEditorOpcodes) {
  const Build build = GetParam();
  PluginHost host;
  ASSERT_EQ(host.load(pluginPath(build.dll)), LoadStatus::loaded) << host.error();

  // One zeroed 80-byte buffer serves every text opcode; each answer overwrites the one before.
  char text[80] = {};
  host.dispatch(effGetEffectName, 0, 0, text);
  EXPECT_STREQ(text, "BRAKKUM");
  host.dispatch(effGetVendorString, 0, 0, text);
  EXPECT_STREQ(text, "Grumvald Global Entertainment");
  EXPECT_EQ(host.dispatch(effGetVendorVersion), 1000);
  EXPECT_EQ(host.dispatch(effCanDo, 0, 0, const_cast<char*>("receiveVstMidiEvent")), 1);
  // Only the singular can-do string is accepted; the plural form must answer -1.
  EXPECT_EQ(host.dispatch(effCanDo, 0, 0, const_cast<char*>("receiveVstMidiEvents")), -1);
  // The last parameter's name tells the builds apart: index 111 is "Note" in the 112-parameter
  // build, index 103 is "Vol" in the other.
  host.dispatch(effGetParamName, build.numParams - 1, 0, text);
  EXPECT_STREQ(text, build.numParams == 112 ? "Note" : "Vol");

  void* chunk = nullptr;
  // The chunk size is four bytes per parameter: 448 for 112 parameters, 416 for 104.
  EXPECT_EQ(host.dispatch(effGetChunk, 0, 0, &chunk), 4 * build.numParams);
  EXPECT_NE(chunk, nullptr);

  ERect* rect = nullptr;
  // The editor is 408 wide and 380 high, the size EditorSession gives its frame window.
  EXPECT_EQ(host.dispatch(effEditGetRect, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->top, 0);
  EXPECT_EQ(rect->left, 0);
  EXPECT_EQ(rect->bottom, 380);
  EXPECT_EQ(rect->right, 408);

  // Parameter 3 must return exactly the value set, 0.25, with no rounding.
  host.setParameter(3, 0.25f);
  EXPECT_EQ(host.getParameter(3), 0.25f);
  EXPECT_EQ(host.close(), 1);
}

// Every test runs once per build; the name generator labels the 112-parameter build PerNote and
// any other FixedNote.
INSTANTIATE_TEST_SUITE_P(Builds, PluginLoadTest,
                         ::testing::Values(Build{"Trommex.dll", 112}, Build{"TrommexFixed.dll", 104}),
                         [](const ::testing::TestParamInfo<Build>& info) {
                           return std::string(info.param.numParams == 112 ? "PerNote" : "FixedNote");
                         });

}  // namespace
