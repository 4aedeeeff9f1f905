// Holds a render's float frames on disk between two passes, so that a gain
// that depends on the whole render (--normalize) needs no memory for it: an
// hour of stereo at 44.1 kHz is 1.27 GB. The file is a temporary file in a
// folder the caller chooses (the output's, which must hold the render
// anyway); it has no name from the start, so it vanishes with the process,
// whichever way the process ends.
#pragma once

#include <cstdint>
#include <string>

class FloatSpool {
 public:
  FloatSpool() = default;
  ~FloatSpool();
  FloatSpool(const FloatSpool&) = delete;
  FloatSpool& operator=(const FloatSpool&) = delete;

  // Creates the file in `folder`. False with error() set when it cannot.
  bool open(const std::string& folder, int channels);
  // Appends interleaved frames. False with error() set (a full disk).
  bool write(const float* interleaved, int64_t frames);
  // Reading starts again at the first frame.
  bool rewind();
  // Reads the next frames into interleaved. False with error() set when
  // fewer than asked were there.
  bool read(float* interleaved, int64_t frames);

  const std::string& error() const { return lastError; }

 private:
  bool fail(const std::string& what);

  int fd = -1;
  int channelCount = 0;
  std::string where;
  std::string lastError;
};
