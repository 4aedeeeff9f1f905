/*
 * Draws a 40-column bar on stderr, redrawn in place with a carriage return; update decides when to
 * draw, show draws, and finish draws the full bar and ends the line only if something was shown.
 */
#include "ProgressBar.h"

#include <unistd.h>

#include <cstdio>
#include <string>

ProgressBar::ProgressBar() : enabled(::isatty(STDERR_FILENO) == 1) {}

void ProgressBar::update(int64_t done, int64_t total) {
  if (!enabled) return;
  const auto now = std::chrono::steady_clock::now();
  // Nothing is drawn in the first second after construction, then at most one redraw every 100 ms.
  if (now - started < std::chrono::seconds(1) || now - lastShown < std::chrono::milliseconds(100)) return;
  lastShown = now;
  show(done, total);
}

void ProgressBar::finish(int64_t total) {
  if (!shown) return;
  show(total, total);
  std::fputc('\n', stderr);
}

void ProgressBar::show(int64_t done, int64_t total) {
  constexpr int kWidth = 40;
  const double fraction = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1.0;
  const int filled = static_cast<int>(fraction * kWidth);
  std::string bar(static_cast<size_t>(filled), '#');
  bar.resize(kWidth, '.');
  std::fprintf(stderr, "\r[%s] %3d%%", bar.c_str(), static_cast<int>(fraction * 100.0));
  std::fflush(stderr);
  shown = true;
}
