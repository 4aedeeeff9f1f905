// Writes Contents/Resources/moduleinfo.json of a VST3 bundle from the same
// description the plug-in's factory answers with (instrumentBuild()), so a
// host that reads the file instead of loading the binary sees the same
// class. Usage: <program> <bundle folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "Vst3Factory.h"

#if defined(_WIN32)
// The editor's module: none here, as this program opens no editor.
void* moduleInstance = nullptr;
#endif

namespace {

// Puts a backslash before each quote or backslash, so a"b becomes "a\"b"; every other character,
// control characters included, is copied unchanged.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " <bundle folder>\n";
    return 2;
  }
  // The name, version, vendor, URL and class ID text all come from this one description, so the
  // file's top-level fields and its one class entry agree.
  const InstrumentDescription& plugin = instrumentBuild().description;
  std::ostringstream json;
  json << "{\n"
       << "  \"Name\": " << quoted(plugin.name) << ",\n"
       << "  \"Version\": " << quoted(plugin.version) << ",\n"
       << "  \"Factory Info\": {\n"
       << "    \"Vendor\": " << quoted(plugin.vendor) << ",\n"
       << "    \"URL\": " << quoted(plugin.vendorUrl) << ",\n"
       << "    \"E-Mail\": " << quoted(Vst3Factory::kEmail) << ",\n"
       << "    \"Flags\": {\n"
       << "      \"Unicode\": true,\n"
       << "      \"Classes Discardable\": false,\n"
       << "      \"Component Non Discardable\": false\n"
       << "    }\n"
       << "  },\n"
       << "  \"Compatibility\": [],\n"
       << "  \"Classes\": [\n"
       << "    {\n"
       << "      \"CID\": " << quoted(plugin.vst3ClassIdText()) << ",\n"
       << "      \"Category\": \"Audio Module Class\",\n"
       << "      \"Name\": " << quoted(plugin.name) << ",\n"
       << "      \"Vendor\": " << quoted(plugin.vendor) << ",\n"
       << "      \"Version\": " << quoted(plugin.version) << ",\n"
       << "      \"SDKVersion\": " << quoted(Vst3Factory::kSdkVersion) << ",\n"
       << "      \"Sub Categories\": [";
  // Splits the list at each '|' into JSON strings: "A|B" writes "A" then "B"; an empty list gives
  // [], a trailing bar adds nothing, and a leading bar gives an empty first entry.
  std::string rest = Vst3Factory::kSubCategories;
  bool first = true;
  while (!rest.empty()) {
    const size_t bar = rest.find('|');
    json << (first ? "" : ", ") << quoted(rest.substr(0, bar));
    first = false;
    // substr(0, npos) on the last piece took the whole remainder, so the loop ends by emptying
    // rest rather than by searching again.
    rest = bar == std::string::npos ? "" : rest.substr(bar + 1);
  }
  json << "],\n"
       << "      \"Class Flags\": 0,\n"
       << "      \"Cardinality\": 2147483647,\n"
       << "      \"Snapshots\": []\n"
       << "    }\n"
       << "  ]\n"
       << "}\n";
  // create_directories with an error_code does not throw; a failure there is ignored here and
  // shows up only when the file cannot be written below.
  const std::filesystem::path folder = std::filesystem::path(argv[1]) / "Contents" / "Resources";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::ofstream out(folder / "moduleinfo.json", std::ios::binary);
  out << json.str();
  // Closing before the check means a failed flush also makes the program return 1, not just a
  // failed open.
  out.close();
  if (!out) {
    std::cerr << "cannot write " << (folder / "moduleinfo.json").string() << "\n";
    return 1;
  }
  return 0;
}
