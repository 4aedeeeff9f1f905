/*
 * Looks instrument builds up in a list of three that is built once. A build can be found by name,
 * LV2 URI or CLAP id, by VST 2.4 ID together with a parameter count, or by any of those identities
 * at once. Every lookup but byStateSize stops at the first match in list order and gives null when
 * none matches.
 */
#include "InstrumentCatalogue.h"

#include "Brakkum2Description.h"
#include "TrommexDescription.h"

namespace {

template <class Match>
const InstrumentDescription* find(Match&& match) {
  for (const InstrumentDescription* description : InstrumentCatalogue::all())
    if (match(*description)) return description;
  return nullptr;
}

}  // namespace

const std::vector<const InstrumentDescription*>& InstrumentCatalogue::all() {
  static const std::vector<const InstrumentDescription*> builds = {&trommexDescription(), &trommexFixedDescription(),
                                                                   &brakkum2Description()};
  return builds;
}

const InstrumentDescription* InstrumentCatalogue::byName(const std::string& name) {
  return find([&](const InstrumentDescription& d) { return name == d.name; });
}

const InstrumentDescription* InstrumentCatalogue::byUri(const std::string& uri) {
  return find([&](const InstrumentDescription& d) { return uri == d.uri; });
}

const InstrumentDescription* InstrumentCatalogue::byClapId(const std::string& id) {
  return find([&](const InstrumentDescription& d) { return id == d.clapId; });
}

// All matches are returned, since two builds can share a state size; an empty vector means none.
std::vector<const InstrumentDescription*> InstrumentCatalogue::byStateSize(size_t bytes) {
  std::vector<const InstrumentDescription*> found;
  for (const InstrumentDescription* d : all())
    if (static_cast<size_t>(d->stateBytes) == bytes) found.push_back(d);
  return found;
}

const InstrumentDescription* InstrumentCatalogue::byVst2(int32_t id, int32_t parameters) {
  return find([&](const InstrumentDescription& d) { return d.vst2UniqueId == id && d.parameterCount() == parameters; });
}

const InstrumentDescription* InstrumentCatalogue::byIdentity(const std::string& identity, int32_t parameters) {
  return find([&](const InstrumentDescription& d) {
    return d.parameterCount() == parameters &&
           (identity == d.uri || identity == d.clapId || identity == d.vst3ClassIdText() || identity == d.vst2IdText());
  });
}
