/*
 * Renders the mix and the stems in two passes. First, render() runs both instances block by block
 * over one MidiSchedule, zeroes non-finite samples and spools each stem as interleaved floats
 * while tracking its peak. Then write() reads every spool back, applies one gain taken from the
 * mix's peak or from --gain, and writes each WAV through a staged file. claim() must come first,
 * because the spools open in the claimed folder; write() depends on the list, spools and frames
 * that render() left.
 */
#include "StemRender.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "InstrumentDescription.h"
#include "NoteSampler.h"
#include "ProgressBar.h"
#include "StagedFile.h"
#include "WavWriter.h"

StemRender::StemRender(const RenderOptions& renderOptions) : options(renderOptions) {}

// Lower-cases the pair name and drops its spaces, so a pair named "Voice 1" becomes "voice1.wav".
std::string StemRender::fileOf(const InstrumentDescription& description, int32_t pair) {
  std::string name;
  for (const char c : description.pairName(pair))
    if (c != ' ') name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name + ".wav";
}

bool StemRender::claim(std::string& error) {
  return out.claim(options.stems, error);
}

bool StemRender::render(InstrumentHost& mix, InstrumentHost& apart, const std::vector<std::string>& files,
                        MidiSchedule& schedule, int64_t total, std::string& error) {
  list.clear();
  spools.clear();
  frames = total;
  // The mix from the mix's main pair, then one stem per pair of the other.
  for (size_t k = 0; k <= files.size(); ++k) {
    Stem stem;
    stem.file = k == 0 ? std::string("mix.wav") : files[k - 1];
    stem.pair = static_cast<int32_t>(k);
    list.push_back(stem);
  }
  for (size_t k = 0; k < list.size(); ++k) {
    spools.push_back(std::make_unique<FloatSpool>());
    if (!spools.back()->open(out.root().string(), 2)) {
      error = spools.back()->error();
      return false;
    }
  }

  const auto block = static_cast<size_t>(options.block);
  const int32_t pairs = apart.outputPairs();
  std::vector<std::vector<float>> mixed(2, std::vector<float>(block));
  std::vector<std::vector<float>> separate(2 * static_cast<size_t>(pairs), std::vector<float>(block));
  std::vector<float*> channels;
  for (std::vector<float>& channel : separate) channels.push_back(channel.data());
  std::vector<float> interleaved(2 * block);
  std::vector<MidiMessage> blockEvents;
  ProgressBar progress;
  for (int64_t position = 0; position < total; position += options.block) {
    const auto length = static_cast<int32_t>(std::min<int64_t>(options.block, total - position));
    schedule.takeBlock(position, length, blockEvents);
    mix.render(blockEvents, mixed[0].data(), mixed[1].data(), length);
    apart.renderPairs(blockEvents, channels.data(), length);
    for (size_t s = 0; s < list.size(); ++s) {
      Stem& stem = list[s];
      const std::vector<float>* source[2] = {&mixed[0], &mixed[1]};
      // Stem 0 reads the mix instance's buffers; every other stem reads its pair's two channels
      // from apart's buffers, laid out as 2 * pair + channel.
      if (s > 0)
        for (int c = 0; c < 2; ++c) source[c] = &separate[2 * static_cast<size_t>(stem.pair) + static_cast<size_t>(c)];
      // NaN and infinities: counted, kept as 0.
      for (int32_t i = 0; i < length; ++i)
        for (int c = 0; c < 2; ++c) {
          float sample = (*source[c])[static_cast<size_t>(i)];
          if (!std::isfinite(sample)) {
            // Counts each bad sample, channel by channel, but records the frame of the first one
            // only.
            if (stem.nonFinite++ == 0) stem.firstNonFinite = position + i;
            sample = 0.0f;
          }
          interleaved[2 * static_cast<size_t>(i) + static_cast<size_t>(c)] = sample;
          stem.renderedPeak = std::max(stem.renderedPeak, static_cast<double>(std::fabs(sample)));
        }
      if (!spools[s]->write(interleaved.data(), length)) {
        error = spools[s]->error();
        return false;
      }
    }
    // Rendering fills the first half of the bar; write() fills the second half.
    progress.update(position + length, 2 * total);
  }
  return true;
}

bool StemRender::write(std::string& error) {
  // One gain for every file, so that they still add up to the mix.
  double scale = std::pow(10.0, options.gainDb / 20.0);
  const double mixPeak = list.empty() ? 0.0 : list[0].renderedPeak;
  // With --normalize and a mix peak below NoteSampler::kAudible, the gain stays at 1 (0 dB) rather
  // than boosting near-silence. Without --normalize the gain is --gain, so -6 dB gives a scale of
  // about 0.501.
  quiet = options.normalize.has_value() && mixPeak < NoteSampler::kAudible;
  if (options.normalize) scale = quiet ? 1.0 : RenderJob::normalizeScale(mixPeak, *options.normalize);
  appliedDb = options.normalize ? 20.0 * std::log10(scale) : options.gainDb;
  const auto gain = static_cast<float>(scale);

  const auto block = static_cast<size_t>(options.block);
  std::vector<float> interleaved(2 * block);
  ProgressBar progress;
  for (size_t s = 0; s < list.size(); ++s) {
    Stem& stem = list[s];
    StagedFile staged;
    WavWriter writer;
    if (!out.stage(stem.file, staged, error)) return false;
    if (!writer.open(staged.path(), options.rate, 2, options.format, frames) || !spools[s]->rewind()) {
      // The writer's error is reported first; if it has none, the failure was the spool's rewind.
      error = writer.error().empty() ? spools[s]->error() : writer.error();
      return false;
    }
    for (int64_t position = 0; position < frames; position += options.block) {
      const auto length = static_cast<int32_t>(std::min<int64_t>(options.block, frames - position));
      if (!spools[s]->read(interleaved.data(), length)) {
        error = spools[s]->error();
        return false;
      }
      for (size_t i = 0; i < 2 * static_cast<size_t>(length); ++i) {
        interleaved[i] *= gain;
        stem.written.add(interleaved[i]);
      }
      if (!writer.write(interleaved.data(), length)) {
        error = writer.error();
        return false;
      }
    }
    if (!writer.close()) {
      error = writer.error();
      return false;
    }
    if (!staged.commit(error)) return false;
    // Each stem's spool is released as soon as its file is committed, not kept until every file is
    // written.
    spools[s].reset();
    progress.update(frames + frames * static_cast<int64_t>(s + 1) / static_cast<int64_t>(list.size()), 2 * frames);
  }
  progress.finish(2 * frames);
  out.finish();
  return true;
}
