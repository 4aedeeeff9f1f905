/*
 * Picks plain WAV or RF64 from the render's expected size before the file is created, and maps the
 * sample format to a libsndfile subtype. write passes frames straight to sf_writef_float, and
 * close finishes the file. Any failure is recorded in error(). open first closes a file that is
 * already open, so one writer can be used for several files.
 */
#include "WavWriter.h"

#include <sndfile.h>

int WavWriter::bytesPerSample(SampleFormat format) {
  switch (format) {
    case SampleFormat::pcm16:
      return 2;
    case SampleFormat::pcm24:
      return 3;
    case SampleFormat::float32:
      return 4;
  }
  // Reached for none of the three formats; it only gives every path a return value.
  return 4;
}

WavWriter::Container WavWriter::containerFor(int64_t frames, int channels, SampleFormat format) {
  // An unknown or empty length stays plain WAV.
  if (frames <= 0 || channels <= 0) return Container::wav;
  // Divided rather than multiplied: no product can overflow.
  const uint64_t frameBytes = static_cast<uint64_t>(channels) * static_cast<uint64_t>(bytesPerSample(format));
  // Example: stereo 24-bit gives frameBytes 6, so the limit is (4294967295 − 4096) / 6 =
  // 715,827,199 frames, about 4.5 hours at 44.1 kHz. One frame more chooses RF64.
  return static_cast<uint64_t>(frames) <= kMaxWavDataBytes / frameBytes ? Container::wav : Container::rf64;
}

bool WavWriter::open(const std::string& filePath, int sampleRate, int channels, SampleFormat format, int64_t frames) {
  close();
  path = filePath;
  lastError.clear();
  chosen = containerFor(frames, channels, format);
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = channels;
  info.format = chosen == Container::rf64 ? SF_FORMAT_RF64 : SF_FORMAT_WAV;
  switch (format) {
    case SampleFormat::pcm16:
      info.format |= SF_FORMAT_PCM_16;
      break;
    case SampleFormat::pcm24:
      info.format |= SF_FORMAT_PCM_24;
      break;
    case SampleFormat::float32:
      info.format |= SF_FORMAT_FLOAT;
      break;
  }
  file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) {
    // With a null handle, sf_strerror reports why the last sf_open failed.
    lastError = path + ": cannot write (" + sf_strerror(nullptr) + ")";
    return false;
  }
  // Integer formats saturate at full scale instead of wrapping around.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  // No PEAK chunk: it carries the time of writing, so two identical renders
  // would differ as files.
  sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  return true;
}

bool WavWriter::write(const float* interleaved, int64_t frames) {
  if (!file) {
    lastError = "no output file open";
    return false;
  }
  if (sf_writef_float(file, interleaved, frames) != frames) {
    lastError = path + ": write failed (" + sf_strerror(file) + ")";
    return false;
  }
  return true;
}

bool WavWriter::close() {
  if (!file) return true;
  const int result = sf_close(file);
  file = nullptr;
  if (result != 0) {
    lastError = path + ": closing failed (" + sf_error_number(result) + ")";
    return false;
  }
  return true;
}
