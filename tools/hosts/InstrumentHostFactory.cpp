/*
 * Decides which plug-in format a path or URI names and builds the host for it. kindOf tries the
 * ending first (.vst3, then .clap, ignoring case and trailing slashes), then whether the path
 * exists on disk (a folder is LV2, a file VST 2.4), and last whether it reads as a URI. create
 * makes an unloaded host of that kind, or gives an error when this build has none. open chains
 * kindOf, create and load, and stops at the first step that fails.
 */
#include "InstrumentHostFactory.h"

#include <cctype>
#include <filesystem>

#include "Vst2InstrumentHost.h"
#ifdef DRUMS_HOST_LV2
#include "Lv2InstrumentHost.h"
#endif
#ifdef DRUMS_HOST_VST3
#include "Vst3Instrument.h"
#endif
#ifdef DRUMS_HOST_CLAP
#include "ClapInstrumentHost.h"
#endif

namespace {

// Trailing slashes are dropped, so a bundle folder given as "Kit.vst3/" still matches; one
// character is always kept. The text is taken by value, so the trim never touches the caller's
// string. Only the text is lowercased, so `ending` must already be lowercase: "KIT.CLAP" matches
// ".clap".
bool endsWith(std::string text, const std::string& ending) {
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  if (text.size() < ending.size()) return false;
  for (size_t i = 0; i < ending.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[text.size() - ending.size() + i]);
    if (std::tolower(c) != ending[i]) return false;
  }
  return true;
}

// A URI: a scheme of letters, digits, "+", "-" or "." before a colon.
bool readsAsUri(const std::string& text) {
  const size_t colon = text.find(':');
  // colon < 2 asks for at least two scheme characters, so a Windows drive path such as
  // "C:\kit.dll" (colon at 1) is not taken for a URI.
  if (colon == std::string::npos || colon < 2 || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (size_t i = 0; i < colon; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace

bool InstrumentHostFactory::kindOf(const std::string& pathOrUri, Kind& kind, std::string& error) {
  std::error_code ignored;
  // A filesystem error is ignored here, so a path that cannot be checked counts as absent.
  const bool exists = std::filesystem::exists(pathOrUri, ignored);
  if (endsWith(pathOrUri, ".vst3")) {
    kind = Kind::vst3;
  } else if (endsWith(pathOrUri, ".clap")) {
    kind = Kind::clap;
  } else if (exists) {
    kind = std::filesystem::is_directory(pathOrUri, ignored) ? Kind::lv2 : Kind::vst2;
  } else if (readsAsUri(pathOrUri)) {
    kind = Kind::lv2;
    // A URI names no file, so it returns before the existence check below.
    return true;
  } else {
    error = pathOrUri + ": no such file, bundle folder or LV2 plug-in URI";
    return false;
  }
  // Only the .vst3 and .clap branches can get here with exists false, which is why the message
  // names just those two.
  if (!exists) {
    error = pathOrUri + ": no such " + (kind == Kind::vst3 ? "VST3 bundle" : "CLAP plug-in");
    return false;
  }
  return true;
}

std::unique_ptr<InstrumentHost> InstrumentHostFactory::create(Kind kind, std::string& error) {
  switch (kind) {
    case Kind::vst2:
      return std::make_unique<Vst2InstrumentHost>();
    case Kind::lv2:
#ifdef DRUMS_HOST_LV2
      return std::make_unique<Lv2InstrumentHost>();
#else
      error = "this build hosts no LV2 plug-ins (built without lilv)";
      return nullptr;
#endif
    case Kind::vst3:
#ifdef DRUMS_HOST_VST3
      return std::make_unique<Vst3Instrument>();
#else
      error = "this build hosts no VST3 plug-ins yet";
      return nullptr;
#endif
    case Kind::clap:
#ifdef DRUMS_HOST_CLAP
      return std::make_unique<ClapInstrumentHost>();
#else
      error = "this build hosts no CLAP plug-ins yet";
      return nullptr;
#endif
  }
  // Reached only for a value outside the enum's four.
  error = "unknown plug-in format";
  return nullptr;
}

std::unique_ptr<InstrumentHost> InstrumentHostFactory::open(const std::string& pathOrUri, double sampleRate,
                                                            int32_t maxBlockFrames, std::string& error) {
  Kind kind{};
  if (!kindOf(pathOrUri, kind, error)) return nullptr;
  std::unique_ptr<InstrumentHost> host = create(kind, error);
  if (!host) {
    // create's message does not name the path, so the path is put in front of it.
    error = pathOrUri + ": " + error;
    return nullptr;
  }
  // load writes its own error, naming the file; the unloaded host is destroyed on return.
  if (!host->load(pathOrUri, sampleRate, maxBlockFrames, error)) return nullptr;
  return host;
}
