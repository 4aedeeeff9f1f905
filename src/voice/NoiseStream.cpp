#include "NoiseStream.h"

#include <algorithm>
#include <new>

bool NoiseStream::reserve(int32_t draws) {
  if (draws <= maxDraws) return true;
  // A take and the draws ahead after it fit twice over; the states still
  // ahead are moved to the front only when the end is reached.
  const int32_t newSize = 3 * draws;
  std::unique_ptr<uint32_t[]> larger(new (std::nothrow) uint32_t[static_cast<size_t>(newSize)]);
  if (!larger) return false;
  std::copy(buffer.get() + head, buffer.get() + tail, larger.get());
  tail -= head;
  head = 0;
  buffer = std::move(larger);
  size = newSize;
  maxDraws = draws;
  return true;
}

void NoiseStream::follow() {
  if (noise.state() == base && tail > head) return;
  // Something else drew from the generator (or nothing was drawn yet): the
  // states held are not the ones that come next.
  base = noise.state();
  before = base;
  last = NoiseGenerator::advance(base);
  buffer[0] = last;
  head = 0;
  tail = 1;
}

const uint32_t* NoiseStream::take(int32_t count) {
  if (count <= 0 || count > maxDraws) return buffer.get() + head;
  follow();
  const int32_t missing = count - (tail - head);
  if (missing > 0) {
    if (tail + missing > size) {
      std::copy(buffer.get() + head, buffer.get() + tail, buffer.get());
      tail -= head;
      head = 0;
    }
    // Local copies: stores through `out` could otherwise be the members.
    uint32_t* out = buffer.get() + tail;
    uint32_t b = before, l = last;
    for (int32_t k = 0; k < missing; ++k) *out++ = step(b, l);
    before = b;
    last = l;
    tail += missing;
  }
  // Keep room after the window for a whole block drawn ahead.
  if (tail + maxDraws > size) {
    std::copy(buffer.get() + head, buffer.get() + tail, buffer.get());
    tail -= head;
    head = 0;
  }
  const uint32_t* taken = buffer.get() + head;
  head += count;
  base = taken[count - 1];
  noise.setState(base);
  return taken;
}

NoiseStream::Ahead NoiseStream::beginAhead(int32_t wanted) {
  const int32_t room = std::max(0, std::min({wanted, maxDraws - (tail - head), size - tail}));
  return Ahead{buffer.get() + tail, room, before, last};
}

void NoiseStream::finishAhead(Ahead ahead) {
  tail = static_cast<int32_t>(ahead.out - buffer.get());
  before = ahead.before;
  last = ahead.last;
}
