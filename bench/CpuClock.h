// The processor time this process has used, in seconds: the clock every
// benchmark here reads, so a busy machine (other jobs, other cores) does not
// count against the code being timed. It counts every thread of the process,
// so a plug-in that hands work to threads of its own is charged for them.
#pragma once

#include <time.h>

class CpuClock {
 public:
  static double now() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
  }
};
