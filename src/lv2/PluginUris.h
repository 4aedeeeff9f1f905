// The permanent identifiers of the LV2 edition. A plug-in URI, a preset URI
// and a port symbol never change once published: hosts keep them in their
// sessions. New ports are only ever appended.
#pragma once

namespace pluginuris {

// Every identifier lives under this base: <base>/<plug-in>, and a factory
// preset under <base>/<plug-in>/presets/<name>.
inline constexpr const char* kBase = "https://grumvald.example/plugins/";

inline constexpr const char* kTrommex = "https://grumvald.example/plugins/trommex";
inline constexpr const char* kTrommexFixed = "https://grumvald.example/plugins/trommex-fixed";
inline constexpr const char* kBrakkum2 = "https://grumvald.example/plugins/brakkum2";

}  // namespace pluginuris
