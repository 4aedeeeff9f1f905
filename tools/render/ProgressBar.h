// drumrender's progress: a bar on stderr, shown once a render has taken
// longer than a second, and only when stderr is a terminal (a log gets the
// summary lines alone).
#pragma once

#include <chrono>
#include <cstdint>

class ProgressBar {
 public:
  ProgressBar();
  /// `done` of `total` steps.
  void update(int64_t done, int64_t total);
  /// Ends the bar's line, if it was shown.
  void finish(int64_t total);

 private:
  void show(int64_t done, int64_t total);

  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point lastShown{};
  bool enabled;
  bool shown = false;
};
