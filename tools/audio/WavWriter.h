// Writes interleaved float frames to a WAV file through libsndfile, as
// 16- or 24-bit PCM (clipped, not wrapped) or 32-bit float. A render whose
// data would not fit the 32-bit sizes of a RIFF WAV header is written as
// RF64 (the 64-bit WAV of EBU Tech 3306) instead of wrapping them.
#pragma once

#include <cstdint>
#include <string>

struct sf_private_tag;

class WavWriter {
 public:
  enum class SampleFormat { pcm16, pcm24, float32 };
  enum class Container { wav, rf64 };

  // The largest data chunk written as plain WAV: the RIFF size field (32
  // bits) holds the data and every other chunk of the header, which
  // libsndfile keeps well under 4 KB.
  static constexpr uint64_t kMaxWavDataBytes = 0xFFFFFFFFull - 4096;

  WavWriter() = default;
  ~WavWriter() { close(); }
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  static int bytesPerSample(SampleFormat format);
  // WAV while frames x channels x bytes per sample fit kMaxWavDataBytes,
  // RF64 beyond.
  static Container containerFor(int64_t frames, int channels, SampleFormat format);

  // Opens the file for a render of `frames` frames, which chooses the
  // container. False with error() set when the file cannot be created.
  bool open(const std::string& path, int sampleRate, int channels, SampleFormat format, int64_t frames);
  // False with error() set when not every frame was written.
  bool write(const float* interleaved, int64_t frames);
  // Finishes the header; false with error() set when that fails.
  bool close();

  Container container() const { return chosen; }
  const std::string& error() const { return lastError; }

 private:
  sf_private_tag* file = nullptr;
  std::string path;
  std::string lastError;
  Container chosen = Container::wav;
};
