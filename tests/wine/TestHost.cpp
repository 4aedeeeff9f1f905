/*
 * Loads a plug-in DLL with LoadLibraryA, calls a named export with a static callback, and keeps
 * the returned record for dispatcher, parameter and close calls. The callback gets no host
 * pointer, so it finds its host by matching the effect against liveHosts, falling back to
 * loadingHost while an entry point runs and no record exists yet. A host joins liveHosts only once
 * its entry point returns a record, and leaves it on close.
 */
#include "TestHost.h"

#include <algorithm>

namespace {

// Hosts with an open effect, and the one whose entry point is running (its
// requests arrive before the record exists).
std::vector<TestHost*> liveHosts;
TestHost* loadingHost = nullptr;

}  // namespace

TestHost::~TestHost() {
  unload();
}

std::string TestHost::pluginPath(const std::string& fileName) {
  // The build passes the Linux folder; Wine shows the Linux root as Z:.
  std::string path = std::string("Z:") + PLUGIN_DIR + "/" + fileName;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

bool TestHost::load(const std::string& fileName, const char* entryName) {
  // A host that already held a plug-in closes and frees it before loading the new one.
  unload();
  library = LoadLibraryA(pluginPath(fileName).c_str());
  if (!library) return false;
  using EntryProc = AEffect*(VSTCALLBACK*)(audioMasterCallback);
  auto entry = reinterpret_cast<EntryProc>(reinterpret_cast<void*>(GetProcAddress(library, entryName)));
  if (!entry) return false;
  loadingHost = this;
  record = entry(&TestHost::callback);
  loadingHost = nullptr;
  if (record) liveHosts.push_back(this);
  return record != nullptr;
}

VstIntPtr TestHost::close() {
  if (!record) return 0;
  VstIntPtr answer = record->dispatcher(record, effClose, 0, 0, nullptr, 0.0f);
  record = nullptr;
  liveHosts.erase(std::remove(liveHosts.begin(), liveHosts.end(), this), liveHosts.end());
  return answer;
}

void TestHost::unload() {
  // Closing first lets effClose run while the DLL's code is still loaded.
  close();
  if (library) FreeLibrary(library);
  library = nullptr;
}

VstIntPtr TestHost::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  return record->dispatcher(record, opcode, index, value, ptr, opt);
}

int TestHost::count(VstInt32 opcode, VstInt32 index) const {
  return static_cast<int>(std::count_if(recorded.begin(), recorded.end(), [&](const HostCall& call) {
    return call.opcode == opcode && (index < 0 || call.index == index);
  }));
}

VstIntPtr VSTCALLBACK TestHost::callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                         float opt) {
  // A live host whose record matches the effect wins over loadingHost; a request matching neither
  // is answered but recorded nowhere.
  TestHost* host = loadingHost;
  for (TestHost* live : liveHosts)
    if (live->record == effect) host = live;
  if (host) host->recorded.push_back({effect, opcode, index, value, ptr, opt});
  if (opcode == audioMasterVersion) return 2400;
  return 0;
}
