// The permanent identities of the CLAP edition: the domain of the LV2
// edition's URIs (src/lv2/PluginUris.h) in reverse order, one id per build.
// Hosts keep these ids in their projects: they never change.
#pragma once

namespace pluginids {

inline constexpr const char* kTrommex = "example.grumvald.trommex";
inline constexpr const char* kTrommexFixed = "example.grumvald.trommex-fixed";
inline constexpr const char* kBrakkum2 = "example.grumvald.brakkum2";

inline constexpr const char* kVendor = "Grumvald Global Entertainment";
inline constexpr const char* kVersion = "1.0.0";
inline constexpr const char* kTrommexUrl = "https://grumvald.example/plugins/trommex";
inline constexpr const char* kTrommexFixedUrl = "https://grumvald.example/plugins/trommex-fixed";
inline constexpr const char* kBrakkum2Url = "https://grumvald.example/plugins/brakkum2";

}  // namespace pluginids
