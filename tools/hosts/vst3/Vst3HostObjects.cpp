/*
 * Implements the objects a VST3 host hands a plug-in: a byte stream over a vector that grows on
 * write, an indexed event list, per-parameter point queues gathered into one block's changes, and
 * a component handler that queues edit calls under a mutex until take() empties them. The plug-in
 * reads and writes through the interface methods, while the host fills events and changes with
 * add() and clear() between blocks.
 */
#include "Vst3HostObjects.h"

#include <algorithm>
#include <cstring>

using namespace vst3;

namespace vst3host {

// Copies at most what lies between the position and the end, and a position past the end reads
// zero bytes and still succeeds. Example: asked for 4 bytes at position 8 of 10, it copies 2 and
// moves to 10.
tresult VST3_API MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
  if (numBytes < 0 || (!buffer && numBytes > 0)) return kInvalidArgument;
  const size_t count = std::min(static_cast<size_t>(numBytes), bytes.size() - std::min(position, bytes.size()));
  if (count > 0) std::memcpy(buffer, bytes.data() + position, count);
  position += count;
  if (numBytesRead) *numBytesRead = static_cast<int32>(count);
  return kResultOk;
}

tresult VST3_API MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten) {
  if (numBytes < 0 || (!buffer && numBytes > 0)) return kInvalidArgument;
  const auto* from = static_cast<const uint8_t*>(buffer);
  // Writing past the end grows the vector first, so a seek beyond the end followed by a write
  // leaves zero bytes in the gap.
  if (bytes.size() < position + static_cast<size_t>(numBytes)) bytes.resize(position + static_cast<size_t>(numBytes));
  std::copy(from, from + numBytes, bytes.begin() + static_cast<std::ptrdiff_t>(position));
  position += static_cast<size_t>(numBytes);
  if (numBytesWritten) *numBytesWritten = numBytes;
  return kResultOk;
}

tresult VST3_API MemoryStream::seek(int64 pos, int32 mode, int64* result) {
  // Any mode other than current or end counts from the start.
  int64 base = 0;
  if (mode == kIBSeekCur) base = static_cast<int64>(position);
  if (mode == kIBSeekEnd) base = static_cast<int64>(bytes.size());
  // Only a negative result is refused; a position beyond the end is kept, and later reads return
  // nothing.
  if (base + pos < 0) return kInvalidArgument;
  position = static_cast<size_t>(base + pos);
  if (result) *result = static_cast<int64>(position);
  return kResultOk;
}

tresult VST3_API MemoryStream::tell(int64* pos) {
  if (!pos) return kInvalidArgument;
  *pos = static_cast<int64>(position);
  return kResultOk;
}

tresult VST3_API EventList::getEvent(int32 index, Event& e) {
  if (index < 0 || index >= getEventCount()) return kInvalidArgument;
  e = events[static_cast<size_t>(index)];
  return kResultOk;
}

tresult VST3_API EventList::addEvent(Event& e) {
  events.push_back(e);
  return kResultOk;
}

tresult VST3_API ParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value) {
  if (index < 0 || index >= getPointCount()) return kInvalidArgument;
  sampleOffset = points[static_cast<size_t>(index)].first;
  value = points[static_cast<size_t>(index)].second;
  return kResultOk;
}

tresult VST3_API ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index) {
  index = getPointCount();
  points.emplace_back(sampleOffset, value);
  return kResultOk;
}

void ParameterChanges::add(ParamID id, int32 offset, ParamValue value) {
  int32 index = 0;
  IParamValueQueue* queue = addParameterData(id, index);
  int32 point = 0;
  queue->addPoint(offset, value, point);
}

IParamValueQueue* VST3_API ParameterChanges::getParameterData(int32 index) {
  if (index < 0 || index >= getParameterCount()) return nullptr;
  return &queues[static_cast<size_t>(index)];
}

// There is one queue per parameter ID: a second change to the same ID goes into the queue already
// there, and that queue's index is returned instead of a new one.
IParamValueQueue* VST3_API ParameterChanges::addParameterData(const ParamID& id, int32& index) {
  for (size_t i = 0; i < queues.size(); ++i)
    if (queues[i].getParameterId() == id) {
      index = static_cast<int32>(i);
      return &queues[i];
    }
  index = getParameterCount();
  queues.emplace_back(id);
  return &queues.back();
}

tresult VST3_API ComponentHandler::beginEdit(ParamID id) {
  std::lock_guard<std::mutex> hold(lock);
  calls.push_back({EditCall::begin, id, 0.0});
  return kResultOk;
}

tresult VST3_API ComponentHandler::performEdit(ParamID id, ParamValue valueNormalized) {
  std::lock_guard<std::mutex> hold(lock);
  calls.push_back({EditCall::perform, id, valueNormalized});
  return kResultOk;
}

tresult VST3_API ComponentHandler::endEdit(ParamID id) {
  std::lock_guard<std::mutex> hold(lock);
  calls.push_back({EditCall::end, id, 0.0});
  return kResultOk;
}

tresult VST3_API ComponentHandler::restartComponent(int32 flags) {
  std::lock_guard<std::mutex> hold(lock);
  calls.push_back({EditCall::restart, 0, static_cast<double>(flags)});
  return kResultOk;
}

// Swapping under the lock hands over every call recorded so far and leaves an empty list, so an
// edit reported during take() lands in the next batch.
std::vector<EditCall> ComponentHandler::take() {
  std::lock_guard<std::mutex> hold(lock);
  std::vector<EditCall> out;
  out.swap(calls);
  return out;
}

}  // namespace vst3host
