// The LV2 data of the plug-in this program or library is built for: the
// Trommex build chosen by TROMMEX_FIXED_NOTE (TrommexData.cpp) or Brakkum2
// (Brakkum2Data.cpp), each from its instrument's own tables.
#pragma once

#include "Lv2Description.h"

/// binary: the file name of the plug-in's library inside its bundle;
/// uiBinary: that of its UI's library (empty: described without a UI).
Lv2PluginData describePlugin(const std::string& binary, const std::string& uiBinary = "");
