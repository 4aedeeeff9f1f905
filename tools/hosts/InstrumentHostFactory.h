// Picks the instrument host by what a path names, so the tools take any
// format's plug-in the same way: a folder or file ending in .vst3 is a VST3
// bundle, a file ending in .clap a CLAP plug-in, any other folder an LV2
// bundle, any other file a VST 2.4 library (.so, .dll), and a name that is
// no file but reads as a URI an LV2 plug-in's URI.
#pragma once

#include <memory>
#include <string>

#include "InstrumentHost.h"

class InstrumentHostFactory {
 public:
  enum class Kind { vst2, lv2, vst3, clap };

  // The kind `pathOrUri` names; false with error set when it names nothing.
  static bool kindOf(const std::string& pathOrUri, Kind& kind, std::string& error);
  // A host of that kind, not yet loaded; null with error set when this
  // build has none.
  static std::unique_ptr<InstrumentHost> create(Kind kind, std::string& error);
  // Both, then load(): null with error set when any step fails.
  static std::unique_ptr<InstrumentHost> open(const std::string& pathOrUri, double sampleRate, int32_t maxBlockFrames,
                                              std::string& error);
};
