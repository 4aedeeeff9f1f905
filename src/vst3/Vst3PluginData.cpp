// The module's one description of its plug-in.
#include "Vst3PluginData.h"

namespace {
// Made on first use, released when the host ends the module; never at the
// process's exit, when a host may still run an instance on its audio thread.
const Vst3PluginData* described = nullptr;
}  // namespace

const Vst3PluginData& vst3PluginData() {
  if (!described) described = new Vst3PluginData(describeVst3Plugin());
  return *described;
}

void releaseVst3PluginData() {
  delete described;
  described = nullptr;
}
