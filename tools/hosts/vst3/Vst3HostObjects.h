// What a VST3 host hands a plug-in, made for the project's own host: a
// byte stream in memory for states, an event list of note events, the
// parameter changes of one block, and the component handler that records
// the edits a plug-in's editor reports.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "Vst3ControllerInterfaces.h"
#include "Vst3ProcessInterfaces.h"

namespace vst3host {

// The objects below live as members or on the stack of their host: their
// reference counts are a formality.
template <class Interface>
class HostObject : public Interface {
 public:
  vst3::tresult VST3_API queryInterface(const vst3::TUID iid, void** obj) override {
    if (vst3::FUnknown::iid.matches(iid) || Interface::iid.matches(iid)) {
      *obj = static_cast<Interface*>(this);
      return vst3::kResultOk;
    }
    *obj = nullptr;
    return vst3::kNoInterface;
  }
  vst3::uint32 VST3_API addRef() override { return 1; }
  vst3::uint32 VST3_API release() override { return 1; }
};

class MemoryStream final : public HostObject<vst3::IBStream> {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<uint8_t> bytes) : bytes(std::move(bytes)) {}
  vst3::tresult VST3_API read(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesRead) override;
  vst3::tresult VST3_API write(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesWritten) override;
  vst3::tresult VST3_API seek(vst3::int64 pos, vst3::int32 mode, vst3::int64* result) override;
  vst3::tresult VST3_API tell(vst3::int64* pos) override;
  const std::vector<uint8_t>& data() const { return bytes; }

 private:
  std::vector<uint8_t> bytes;
  size_t position = 0;
};

class EventList final : public HostObject<vst3::IEventList> {
 public:
  void clear() { events.clear(); }
  void add(const vst3::Event& event) { events.push_back(event); }
  vst3::int32 VST3_API getEventCount() override { return static_cast<vst3::int32>(events.size()); }
  vst3::tresult VST3_API getEvent(vst3::int32 index, vst3::Event& e) override;
  vst3::tresult VST3_API addEvent(vst3::Event& e) override;

 private:
  std::vector<vst3::Event> events;
};

class ParamValueQueue final : public HostObject<vst3::IParamValueQueue> {
 public:
  explicit ParamValueQueue(vst3::ParamID id) : id(id) {}
  vst3::ParamID VST3_API getParameterId() override { return id; }
  vst3::int32 VST3_API getPointCount() override { return static_cast<vst3::int32>(points.size()); }
  vst3::tresult VST3_API getPoint(vst3::int32 index, vst3::int32& sampleOffset, vst3::ParamValue& value) override;
  vst3::tresult VST3_API addPoint(vst3::int32 sampleOffset, vst3::ParamValue value, vst3::int32& index) override;

 private:
  vst3::ParamID id;
  std::vector<std::pair<vst3::int32, vst3::ParamValue>> points;
};

class ParameterChanges final : public HostObject<vst3::IParameterChanges> {
 public:
  void clear() { queues.clear(); }
  bool empty() const { return queues.empty(); }
  /// Adds a point to the parameter's queue (made on first use).
  void add(vst3::ParamID id, vst3::int32 offset, vst3::ParamValue value);
  vst3::int32 VST3_API getParameterCount() override { return static_cast<vst3::int32>(queues.size()); }
  vst3::IParamValueQueue* VST3_API getParameterData(vst3::int32 index) override;
  vst3::IParamValueQueue* VST3_API addParameterData(const vst3::ParamID& id, vst3::int32& index) override;

 private:
  std::vector<ParamValueQueue> queues;
};

// One edit the plug-in reported.
struct EditCall {
  enum Kind { begin, perform, end, restart } kind;
  vst3::ParamID id;
  double value;  // perform: the value; restart: the flags
};

class ComponentHandler final : public HostObject<vst3::IComponentHandler> {
 public:
  vst3::tresult VST3_API beginEdit(vst3::ParamID id) override;
  vst3::tresult VST3_API performEdit(vst3::ParamID id, vst3::ParamValue valueNormalized) override;
  vst3::tresult VST3_API endEdit(vst3::ParamID id) override;
  vst3::tresult VST3_API restartComponent(vst3::int32 flags) override;
  /// The calls so far, and forgets them.
  std::vector<EditCall> take();

 private:
  std::mutex lock;
  std::vector<EditCall> calls;
};

}  // namespace vst3host
