// The WAV writer's choice between RIFF WAV and RF64, decided from the
// render's length before anything is written, and the RF64 file it writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "RenderTestSupport.h"
#include "WavWriter.h"

namespace {

using Container = WavWriter::Container;
using SampleFormat = WavWriter::SampleFormat;

// One row per length check: the frame count, channel count and sample format together fix the data
// size that containerFor weighs against the RIFF limit.
struct ContainerCase {
  const char* what;
  int64_t frames;
  int channels;
  SampleFormat format;
  Container expected;
};

// Each pair sits at the limit. For 16-bit stereo, 4 bytes a frame, 1073740799 frames make
// 4294963196 bytes, which fit, and one frame more makes 4294963200, which does not.
TEST(WavWriterTest, DataPast4GBGoesToRf64) {
  // 4294963199 bytes of data fit (the 32-bit RIFF size less 4 KB of header).
  const ContainerCase cases[] = {
      {"nothing", 0, 2, SampleFormat::pcm16, Container::wav},
      {"an hour at 44.1 kHz, 16-bit", 3600LL * 44100, 2, SampleFormat::pcm16, Container::wav},
      {"16-bit stereo, last frame that fits", 1073740799, 2, SampleFormat::pcm16, Container::wav},
      {"16-bit stereo, one frame more", 1073740800, 2, SampleFormat::pcm16, Container::rf64},
      {"24-bit stereo, last frame that fits", 715827199, 2, SampleFormat::pcm24, Container::wav},
      {"24-bit stereo, one frame more", 715827200, 2, SampleFormat::pcm24, Container::rf64},
      {"float stereo, last frame that fits", 536870399, 2, SampleFormat::float32, Container::wav},
      {"float stereo, one frame more", 536870400, 2, SampleFormat::float32, Container::rf64},
      {"float mono, twice the frames", 1073740799, 1, SampleFormat::float32, Container::wav},
      {"3355 s at 384 kHz, float (10 GB)", 3355LL * 384000, 2, SampleFormat::float32, Container::rf64},
      {"a day at 384 kHz, 16-bit", 86400LL * 384000, 2, SampleFormat::pcm16, Container::rf64},
      {"frames that would overflow a product", INT64_MAX, 2, SampleFormat::float32, Container::rf64},
  };
  // containerFor is static, so the choice can be checked without opening a file.
  for (const ContainerCase& c : cases) {
    EXPECT_EQ(WavWriter::containerFor(c.frames, c.channels, c.format), c.expected) << c.what;
  }
}

// The fixture's path() names the files these tests write.
class WavWriterFileTest : public render_test::ScratchTest {};

TEST_F(WavWriterFileTest, WritesTheChosenContainer) {
  std::vector<float> frames(200);
  // Steps of 1/256 are exact in float, so samples read back can be compared bit for bit. The 200
  // values make 100 interleaved stereo frames.
  for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<float>(i) / 256.0f;
  for (const bool big : {false, true}) {
    SCOPED_TRACE(big ? "announced past 4 GB" : "small");
    const std::string file = path(big ? "big.wav" : "small.wav");
    WavWriter writer;
    // Only 100 frames are written: the choice follows the announced length.
    ASSERT_TRUE(writer.open(file, 48000, 2, SampleFormat::float32, big ? 600000000 : 100)) << writer.error();
    // The container is known once open returns. For the big case, 600000000 stereo float frames
    // are 4.8e9 bytes, which is past the limit.
    EXPECT_EQ(writer.container(), big ? Container::rf64 : Container::wav);
    ASSERT_TRUE(writer.write(frames.data(), 100)) << writer.error();
    ASSERT_TRUE(writer.close()) << writer.error();
    const render_test::Wav wav = render_test::readWav(file);
    // The header read back must show the container chosen at open together with float samples.
    EXPECT_EQ(wav.format, (big ? SF_FORMAT_RF64 : SF_FORMAT_WAV) | SF_FORMAT_FLOAT);
    EXPECT_EQ(wav.rate, 48000);
    // The data must come back unchanged in either container.
    EXPECT_EQ(wav.samples, frames);
  }
}

}  // namespace
