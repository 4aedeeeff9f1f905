/*
 * Hands out URIDs from 1 upward in the order URIs are first asked for, and maps them back. The
 * feature structs' captureless lambdas forward each C callback to this object through its handle.
 */
#include "UridMap.h"

UridMap::UridMap() {
  mapData.handle = this;
  mapData.map = [](LV2_URID_Map_Handle handle, const char* uri) { return static_cast<UridMap*>(handle)->map(uri); };
  unmapData.handle = this;
  unmapData.unmap = [](LV2_URID_Unmap_Handle handle, LV2_URID urid) {
    return static_cast<UridMap*>(handle)->unmap(urid);
  };
}

LV2_URID UridMap::map(const char* uri) {
  if (!uri) return 0;
  // A new URI gets size + 1, and uris keeps a pointer to its std::map key, which stays valid as
  // the map grows.
  const auto [it, inserted] = ids.try_emplace(uri, static_cast<LV2_URID>(uris.size() + 1));
  if (inserted) uris.push_back(&it->first);
  return it->second;
}

const char* UridMap::unmap(LV2_URID urid) const {
  if (urid == 0 || urid > uris.size()) return nullptr;
  return uris[urid - 1]->c_str();
}
