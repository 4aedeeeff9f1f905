#include "RenderJob.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "FloatSpool.h"
#include "GuardedRun.h"
#include "NoteSampler.h"
#include "WavWriter.h"

namespace {

// The most --normalize raises a render: from the silence line to full
// scale (+90 dB).
constexpr double kMostNormalizeGain = 1.0 / NoteSampler::kAudible;

// A bar on stderr, shown once a render has taken longer than a second, and
// only when stderr is a terminal: a log gets the summary line alone.
class ProgressBar {
 public:
  ProgressBar() : enabled(::isatty(STDERR_FILENO) == 1) {}
  void update(int64_t done, int64_t total) {
    if (!enabled) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - started < std::chrono::seconds(1) || now - lastShown < std::chrono::milliseconds(100)) return;
    lastShown = now;
    show(done, total);
  }
  void finish(int64_t total) {
    if (!shown) return;
    show(total, total);
    std::fputc('\n', stderr);
  }

 private:
  void show(int64_t done, int64_t total) {
    constexpr int kWidth = 40;
    const double fraction = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1.0;
    const int filled = static_cast<int>(fraction * kWidth);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.resize(kWidth, '.');
    std::fprintf(stderr, "\r[%s] %3d%%", bar.c_str(), static_cast<int>(fraction * 100.0));
    std::fflush(stderr);
    shown = true;
  }

  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point lastShown{};
  bool enabled;
  bool shown = false;
};

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

bool RenderJob::run(const RenderOptions& options, InstrumentHost& instrument, MidiSchedule& schedule, int64_t total,
                    Result& result, std::string& error) {
  const auto failed = [&](const std::string& why) {
    error = why;
    return false;
  };
  // --normalize needs the peak of the whole render before the first sample
  // is written: the render waits in a temporary file beside the output,
  // and a second pass scales it into the WAV file. Otherwise the gain is
  // known and every block is written as it is rendered.
  const bool twoPasses = options.normalize.has_value();
  WavWriter writer;
  FloatSpool spool;
  const auto openOutput = [&]() {
    if (!writer.open(options.out, options.rate, 2, options.format, total)) return false;
    // A plug-in that crashes or hangs mid-render leaves no half-written file.
    GuardedRun::removeOnFailure(options.out);
    return true;
  };
  if (twoPasses ? !spool.open(folderOf(options.out), 2) : !openOutput()) {
    return failed(twoPasses ? spool.error() : writer.error());
  }
  float gain = static_cast<float>(std::pow(10.0, options.gainDb / 20.0));

  const auto block = static_cast<size_t>(options.block);
  std::vector<float> left(block), right(block), interleaved(2 * block);
  std::vector<MidiMessage> blockEvents;
  // The plug-in's own output, and what is written after the gain.
  double& renderedPeak = result.renderedPeak;
  Levels& written = result.written;
  // NaN and infinities: counted, written as 0 (a PCM format has no code for
  // them), and the render fails.
  int64_t& nonFinite = result.nonFinite;
  int64_t& firstNonFinite = result.firstNonFinite;
  const auto finite = [&](float sample, int64_t frame) {
    if (std::isfinite(sample)) return sample;
    if (nonFinite++ == 0) firstNonFinite = frame;
    return 0.0f;
  };
  const auto writeScaled = [&](int32_t frames) {
    for (size_t i = 0; i < 2 * static_cast<size_t>(frames); ++i) {
      interleaved[i] *= gain;
      written.add(interleaved[i]);
    }
    if (writer.write(interleaved.data(), frames)) return true;
    ::unlink(options.out.c_str());
    return false;
  };
  ProgressBar progress;
  const int64_t steps = twoPasses ? 2 * total : total;
  for (int64_t position = 0; position < total; position += options.block) {
    const auto frames = static_cast<int32_t>(std::min<int64_t>(options.block, total - position));
    schedule.takeBlock(position, frames, blockEvents);
    instrument.render(blockEvents, left.data(), right.data(), frames);
    for (int32_t i = 0; i < frames; ++i) {
      const float l = finite(left[static_cast<size_t>(i)], position + i);
      const float r = finite(right[static_cast<size_t>(i)], position + i);
      interleaved[2 * static_cast<size_t>(i)] = l;
      interleaved[2 * static_cast<size_t>(i) + 1] = r;
      renderedPeak = std::max({renderedPeak, static_cast<double>(std::fabs(l)), static_cast<double>(std::fabs(r))});
    }
    if (twoPasses ? !spool.write(interleaved.data(), frames) : !writeScaled(frames)) {
      return failed(twoPasses ? spool.error() : writer.error());
    }
    progress.update(position + frames, steps);
  }
  double& gainDb = result.gainDb;
  gainDb = options.gainDb;
  // A render below the silence line is not raised: its level stays as it
  // is, and the run says so (kNotAsAsked).
  const bool belowSilence = twoPasses && renderedPeak < NoteSampler::kAudible;
  result.belowSilence = belowSilence;
  if (twoPasses) {
    const double scale =
        belowSilence ? 1.0 : std::min(std::pow(10.0, *options.normalize / 20.0) / renderedPeak, kMostNormalizeGain);
    gain = static_cast<float>(scale);
    gainDb = 20.0 * std::log10(scale);
    if (!openOutput()) return failed(writer.error());
    if (!spool.rewind()) return failed(spool.error());
    for (int64_t position = 0; position < total; position += options.block) {
      const auto frames = static_cast<int32_t>(std::min<int64_t>(options.block, total - position));
      if (!spool.read(interleaved.data(), frames)) {
        ::unlink(options.out.c_str());
        return failed(spool.error());
      }
      if (!writeScaled(frames)) return failed(writer.error());
      progress.update(total + position + frames, steps);
    }
  }
  progress.finish(steps);
  if (!writer.close()) return failed(writer.error());
  return true;
}
