// Runs work that calls into a plug-in in a child process, so that a plug-in
// that crashes or never answers ends with a message instead of taking the
// tool down or hanging it. The child inherits the standard streams and
// marks every call into the plug-in in a PluginCallWatch shared with the
// parent; the parent stops the child when one call runs longer than the
// time allowed, and names the call the child died or hung in.
#pragma once

#include <functional>
#include <string>

class GuardedRun {
 public:
  struct Outcome {
    // exited: the work returned; crashed: a signal ended the child; hung: a
    // call ran too long and the child was stopped; quit: the child exited
    // before the work returned (a plug-in that calls exit); failed: the
    // child could not be started or watched.
    enum class Ending { exited, crashed, hung, quit, failed };
    Ending ending = Ending::failed;
    int exitCode = 0;     // exited: the work's result; quit: the child's exit status
    int signal = 0;       // crashed, hung: the signal that ended the child
    std::string message;  // all but exited: what happened, for the user
  };

  // callSeconds: how long one call into the plug-in may run; 0 for no limit.
  explicit GuardedRun(double callSeconds) : callLimit(callSeconds) {}

  // Runs work in a child process and waits for it. The child ends with
  // std::exit(work()) (so its output is flushed); a signal that ends it
  // is reported as a crash, a call that runs too long as a hang, an exit
  // before work() returned as quit.
  Outcome run(const std::function<int()>& work) const;

  // The file removeOnFailure(path) named in the child is deleted by the
  // parent when the child crashes, hangs or quits: an output the child
  // left half written. The latest call wins; an empty path clears it.
  static void removeOnFailure(const std::string& path);

 private:
  double callLimit;
};
