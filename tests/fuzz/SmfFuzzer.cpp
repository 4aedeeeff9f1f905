// drumrender's MIDI file reader with any bytes as a file. A read either
// fails with a message naming a byte inside the file and keeps nothing, or
// gives channel messages in time order that end no later than the music;
// reading again gives the same, and bytes added after the file change
// nothing once its tracks are complete.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "SmfReader.h"
#include "TempoMap.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

bool sameMessages(const std::vector<SmfMessage>& a, const std::vector<SmfMessage>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].time != b[i].time || a[i].status != b[i].status || a[i].data1 != b[i].data1 || a[i].data2 != b[i].data2) {
      return false;
    }
  }
  return true;
}

void checkFailure(const SmfReader& reader, size_t size) {
  const std::string& error = reader.error();
  if (error.rfind("byte ", 0) != 0) fail("a failure without its byte offset");
  const unsigned long long offset = std::strtoull(error.c_str() + 5, nullptr, 10);
  if (offset > size) fail("a failure at an offset past the file");
  if (!reader.messages().empty() || reader.endTime() != 0) fail("a failed read keeps results");
}

void checkSuccess(const SmfReader& reader) {
  if (!reader.error().empty()) fail("a good read with an error");
  if (reader.format() < 0 || reader.format() > 2 || reader.trackCount() < 1) fail("a bad header accepted");
  const uint64_t units = reader.unitsPerSecond();
  if (units == 0) fail("no time units");
  uint64_t previous = 0;
  for (const SmfMessage& m : reader.messages()) {
    if (m.status < 0x80 || m.status >= 0xF0) fail("a message that is no channel message");
    if (m.data1 >= 0x80 || m.data2 >= 0x80) fail("a data byte with its high bit set");
    if (m.time < previous) fail("messages out of time order");
    if (m.time > reader.endTime()) fail("a message after the end of the music");
    previous = m.time;
    if (TempoMap::frameOf(m.time, units, 384000) < 0) fail("a negative frame");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SmfReader reader;
  const bool read = reader.read(data, size);
  if (!read) {
    checkFailure(reader, size);
  } else {
    checkSuccess(reader);
  }

  // Again with the same reader, and in a fresh one with bytes after it.
  const std::vector<SmfMessage> first = reader.messages();
  const std::string firstError = reader.error();
  if (reader.read(data, size) != read || reader.error() != firstError || !sameMessages(reader.messages(), first)) {
    fail("a second read differs");
  }
  if (read) {
    std::vector<uint8_t> longer(data, data + size);
    longer.insert(longer.end(), {'M', 'T', 'r', 'k', 0xFF, 0xFF});
    SmfReader other;
    if (!other.read(longer.data(), longer.size()) || !sameMessages(other.messages(), first) ||
        other.endTime() != reader.endTime()) {
      fail("bytes after the last track changed the read");
    }
  }
  return 0;
}
