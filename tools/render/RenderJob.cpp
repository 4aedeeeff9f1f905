#include "RenderJob.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "FloatSpool.h"
#include "GuardedRun.h"
#include "NoteSampler.h"
#include "ProgressBar.h"
#include "WavWriter.h"

namespace {

// The most --normalize raises a render: from the silence line to full
// scale (+90 dB).
constexpr double kMostNormalizeGain = 1.0 / NoteSampler::kAudible;

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

double RenderJob::normalizeScale(double peak, double levelDb) {
  return std::min(std::pow(10.0, levelDb / 20.0) / peak, kMostNormalizeGain);
}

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
  // A voice set to its own output leaves the main pair where the plug-in
  // has a pair for it: every pair is rendered, the main one written.
  const bool everyPair = options.putsAVoiceApart() && instrument.outputPairs() > 1;
  std::vector<std::vector<float>> otherPairs;
  std::vector<float*> channels = {left.data(), right.data()};
  if (everyPair) {
    otherPairs.assign(2 * static_cast<size_t>(instrument.outputPairs() - 1), std::vector<float>(block));
    for (std::vector<float>& channel : otherPairs) channels.push_back(channel.data());
  }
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
    if (everyPair)
      instrument.renderPairs(blockEvents, channels.data(), frames);
    else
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
    const double scale = belowSilence ? 1.0 : normalizeScale(renderedPeak, *options.normalize);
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
