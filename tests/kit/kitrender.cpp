// Renders one instrument build's kit setup at work into files, for the
// comparison of the targets (compare-kit.sh): a pattern played through
// playNote and renderPairs with every voice and the return on a pair of its
// own, a choke group, a moved note (where notes are fixed) and a MIDI
// channel, at two block sizes. Each file holds every pair's samples as
// 32-bit floats, as the target computed them.
//   kitrender FOLDER
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Instrument.h"
#include "InstrumentBuild.h"

namespace {

constexpr int kBlocks = 120;

bool renderInto(const std::string& path, int32_t block) {
  const InstrumentDescription& description = instrumentBuildWithoutEditor().description;
  std::unique_ptr<Instrument> instrument(instrumentBuildWithoutEditor().make(44100.0));
  if (!instrument || !instrument->reserveFrames(block)) return false;
  KitSetup& setup = instrument->kitSetup();
  for (int v = 0; v < description.voices; ++v) setup.setOutput(v, KitSetup::kOwn);
  setup.setReturnOutput(KitSetup::kOwn);
  setup.setChoke(description.voices - 1, 2);
  setup.setChoke(description.voices - 2, 2);
  setup.setNote(0, 60);
  setup.setChannel(10);

  const int pairs = description.outputPairs();
  std::vector<float> buffers(2 * static_cast<size_t>(pairs) * static_cast<size_t>(block));
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool written = true;
  for (int b = 0; b < kBlocks; ++b) {
    // Every voice in turn on channel 10, the last ones choking each other,
    // and a note on channel 1 that nothing hears.
    const int voice = b % description.voices;
    instrument->playNote(9, instrument->voiceNote(voice), 30 + (b * 7) % 97, (b * 13) % block);
    instrument->playNote(0, instrument->voiceNote(0), 100, 0);
    OutputPairs out;
    for (int p = 0; p < pairs; ++p) {
      float* left = buffers.data() + (2 * static_cast<size_t>(p)) * static_cast<size_t>(block);
      OutputPairs::Pair& pair = out.at(p, description.voices);
      pair[0] = left;
      pair[1] = left + block;
    }
    instrument->renderPairs(out, block);
    written = written && std::fwrite(buffers.data(), sizeof(float), buffers.size(), file) == buffers.size();
  }
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const std::string name = instrumentBuildWithoutEditor().description.name;
  for (const int32_t block : {64, 1000}) {
    const std::string path = folder + "/" + name + "-" + std::to_string(block) + ".f32";
    if (!renderInto(path, block)) {
      std::fprintf(stderr, "kitrender: cannot render %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
