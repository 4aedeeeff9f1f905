// The permanent identifiers of the LV2 edition. A plug-in URI, a preset URI
// and a port symbol never change once published: hosts keep them in their
// sessions. New ports are only ever appended.
#pragma once

namespace pluginuris {

// Every identifier lives under this base: <base>/<plug-in>, a factory
// preset under <base>/<plug-in>/presets/<name>, the plug-in's UI at
// <base>/<plug-in>/ui.
inline constexpr const char* kBase = "https://grumvald.example/plugins/";

inline constexpr const char* kTrommex = "https://grumvald.example/plugins/trommex";
inline constexpr const char* kTrommexFixed = "https://grumvald.example/plugins/trommex-fixed";
inline constexpr const char* kBrakkum2 = "https://grumvald.example/plugins/brakkum2";

// Each plug-in's own editor (an X11 UI in its bundle): <base><plug-in>/ui.
inline constexpr const char* kTrommexUi = "https://grumvald.example/plugins/trommex/ui";
inline constexpr const char* kTrommexFixedUi = "https://grumvald.example/plugins/trommex-fixed/ui";
inline constexpr const char* kBrakkum2Ui = "https://grumvald.example/plugins/brakkum2/ui";

}  // namespace pluginuris
