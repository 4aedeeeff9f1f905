// Every instrument build this project makes, for the programs that handle
// more than one: the LV2 data generator and the tools (finding a plug-in's
// notes, naming a chunk's plug-in, telling a format's name from another's).
#pragma once

#include <string>
#include <vector>

#include "InstrumentDescription.h"

class InstrumentCatalogue {
 public:
  /// Trommex, TrommexFixed, Brakkum2.
  static const std::vector<const InstrumentDescription*>& all();
  /// The build with this name ("TrommexFixed"), LV2 URI or CLAP id; null
  /// for none.
  static const InstrumentDescription* byName(const std::string& name);
  static const InstrumentDescription* byUri(const std::string& uri);
  static const InstrumentDescription* byClapId(const std::string& id);
  /// The builds whose state is `bytes` long (a chunk tells its plug-in by
  /// its size).
  static std::vector<const InstrumentDescription*> byStateSize(size_t bytes);
  /// The builds answering VST 2.4 unique ID `id` with `parameters`
  /// parameters (both Trommex builds share one ID).
  static const InstrumentDescription* byVst2(int32_t id, int32_t parameters);
  /// The build a host's identity of a plug-in with `parameters` parameters
  /// names, in any format: an LV2 URI, a CLAP id, a VST3 class ID's text or
  /// a VST 2.4 unique ID's ("0x54524D58"); null for another plug-in.
  static const InstrumentDescription* byIdentity(const std::string& identity, int32_t parameters);
};
