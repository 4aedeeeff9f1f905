// Writes interleaved float frames to a WAV file through libsndfile, as
// 16- or 24-bit PCM (clipped, not wrapped) or 32-bit float.
#pragma once

#include <cstdint>
#include <string>

struct sf_private_tag;

class WavWriter {
 public:
  enum class SampleFormat { pcm16, pcm24, float32 };

  WavWriter() = default;
  ~WavWriter() { close(); }
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // False with error() set when the file cannot be created.
  bool open(const std::string& path, int sampleRate, int channels, SampleFormat format);
  // False with error() set when not every frame was written.
  bool write(const float* interleaved, int64_t frames);
  // Finishes the header; false with error() set when that fails.
  bool close();

  const std::string& error() const { return lastError; }

 private:
  sf_private_tag* file = nullptr;
  std::string path;
  std::string lastError;
};
