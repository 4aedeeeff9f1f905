// Where the build put the plug-in DLLs, as a path Windows code can open.
#pragma once

#include <algorithm>
#include <string>

// The build passes the Linux folder; Wine shows the Linux root as drive Z:.
inline std::string pluginPath(const std::string& fileName) {
  std::string path = std::string("Z:") + PLUGIN_DIR + "/" + fileName;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}
