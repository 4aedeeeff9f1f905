// A small Windows host for the tests: loads a plug-in DLL from the build's
// plug-in folder, calls its entry point with a callback that records every
// request, and forwards dispatcher calls. Several hosts may live in one
// process; each records the requests of its own effect.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "VstInterface.h"

struct HostCall {
  AEffect* effect = nullptr;
  VstInt32 opcode = 0;
  VstInt32 index = 0;
  VstIntPtr value = 0;
  void* ptr = nullptr;
  float opt = 0.0f;
};

class TestHost {
 public:
  TestHost() = default;
  ~TestHost();
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  // Full path of a plug-in in the folder the build put the DLLs in.
  static std::string pluginPath(const std::string& fileName);

  // Loads the DLL and calls the named export; true when it returned a record.
  bool load(const std::string& fileName, const char* entryName = "VSTPluginMain");
  // effClose; returns the dispatcher's answer. The record is gone afterwards.
  VstIntPtr close();
  // Closes the effect if needed and frees the DLL.
  void unload();

  AEffect* effect() const { return record; }
  HMODULE module() const { return library; }
  VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f);
  void setParameter(VstInt32 index, float value) { record->setParameter(record, index, value); }
  float getParameter(VstInt32 index) { return record->getParameter(record, index); }

  const std::vector<HostCall>& calls() const { return recorded; }
  // Requests with this opcode; with index >= 0 only those for that index.
  int count(VstInt32 opcode, VstInt32 index = -1) const;
  void clearCalls() { recorded.clear(); }

 private:
  static VstIntPtr VSTCALLBACK callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                        float opt);

  HMODULE library = nullptr;
  AEffect* record = nullptr;
  std::vector<HostCall> recorded;
};
