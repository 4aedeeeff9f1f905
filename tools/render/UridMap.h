// The host side of urid:map and urid:unmap: every URI gets a number above
// zero, the same one each time it is asked for.
#pragma once

#include <lv2/urid/urid.h>

#include <map>
#include <string>
#include <vector>

class UridMap {
 public:
  UridMap();
  UridMap(const UridMap&) = delete;
  UridMap& operator=(const UridMap&) = delete;

  LV2_URID map(const char* uri);
  /// Null for a number never handed out.
  const char* unmap(LV2_URID urid) const;

  LV2_URID_Map* mapFeatureData() { return &mapData; }
  LV2_URID_Unmap* unmapFeatureData() { return &unmapData; }

 private:
  std::map<std::string, LV2_URID> ids;
  std::vector<const std::string*> uris;  // uris[id - 1]
  LV2_URID_Map mapData;
  LV2_URID_Unmap unmapData;
};
