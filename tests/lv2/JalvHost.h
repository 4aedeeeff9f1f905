// A real LV2 host for the UI tests: jalv.gtk3 (Debian's jalv), which embeds
// a plug-in's X11 UI in its GTK window through suil and drives it with its
// idle calls, on a JACK server of its own (jackd's dummy back end, no
// realtime, a server name no other test uses). Their output goes to log
// files in a folder of the test's.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class JalvHost {
 public:
  struct Programs {
    std::string jalv;      // jalv.gtk3
    std::string jackd;     // jackd
    std::string jackWait;  // jack_wait
  };

  /// Starts the server, waits until it answers, then starts jalv with the
  /// plug-in (found on lv2Path) and "symbol=value" control settings.
  JalvHost(const Programs& programs, const std::string& lv2Path, const std::string& pluginUri,
           const std::vector<std::string>& controls, const std::string& logFolder);
  /// Stops whatever is still running.
  ~JalvHost();
  JalvHost(const JalvHost&) = delete;
  JalvHost& operator=(const JalvHost&) = delete;

  /// Whether jalv was started (the server answered).
  bool started() const { return jalv > 0; }
  /// Whether jalv still runs.
  bool running();
  /// Asks jalv to quit (SIGTERM, as a user closing it from a terminal);
  /// answers its exit status, or 128 + the signal that ended it, or -1
  /// when it had to be killed.
  int stop();
  /// What jalv printed.
  std::string log() const;

 private:
  static pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                     const std::string& output);
  static int finish(pid_t pid, int signal);

  std::string jalvLog;
  pid_t server = -1;
  pid_t jalv = -1;
  int jalvStatus = -1;
};
