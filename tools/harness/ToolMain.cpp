/*
 * Strips every --timeout option out of argv, then runs the tool's function under GuardedRun with
 * that limit, so exceptions, crashes and calls that run too long all end with a message on stderr
 * and status 1.
 */
#include "ToolMain.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "CommandLineNumber.h"
#include "GuardedRun.h"

namespace {

constexpr double kMostCallSeconds = 3600.0;

bool parseSeconds(const std::string& text, double& seconds) {
  return CommandLineNumber::decimal(text, 0.0, kMostCallSeconds, seconds);
}

}  // namespace

int runTool(const char* name, int (*run)(int, char**), int argc, char** argv) {
  double seconds = kDefaultCallSeconds;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    // argv[0] is always kept, and other arguments pass through unchanged.
    if (i == 0 || (arg != "--timeout" && arg.rfind("--timeout=", 0) != 0)) {
      rest.push_back(argv[i]);
      continue;
    }
    std::string value;
    if (arg == "--timeout") {
      // A trailing --timeout with nothing after it leaves value empty.
      if (i + 1 < argc) value = argv[++i];
    } else {
      value = arg.substr(arg.find('=') + 1);
    }
    if (!parseSeconds(value, seconds)) {
      std::fprintf(stderr, "%s: --timeout must be a number of seconds from 0 (no limit) to %g\n", name,
                   kMostCallSeconds);
      return 2;
    }
  }
  // count leaves out the null pushed next, so run sees argv[argc] == nullptr, as main does.
  const int count = static_cast<int>(rest.size());
  rest.push_back(nullptr);

  const GuardedRun guard(seconds);
  const GuardedRun::Outcome outcome = guard.run([&]() {
    try {
      return run(count, rest.data());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", name, e.what());
      return 1;
    }
  });
  if (outcome.ending == GuardedRun::Outcome::Ending::exited) return outcome.exitCode;
  // Any ending other than a normal exit is reported with GuardedRun's own message.
  std::fprintf(stderr, "%s: %s\n", name, outcome.message.c_str());
  return 1;
}
