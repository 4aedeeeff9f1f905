#include "GuardedRun.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>

#include "PluginCallWatch.h"

namespace {

// What parent and child share: one mapping made before the fork.
struct SharedState {
  PluginCallWatch watch;
  // Set when the work has returned: a child that exits before ended the
  // process from inside (a plug-in that calls exit).
  std::atomic<bool> finished{false};
  char removePath[4096] = {};
};

// The child's view of the shared state; null in every other process.
SharedState* childState = nullptr;

std::string seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%g s", value);
  return text;
}

std::string signalText(int signal) {
  const char* name = ::strsignal(signal);
  return "signal " + std::to_string(signal) + (name ? std::string(" (") + name + ")" : std::string());
}

// Up to the end of its field: the child may have left it in any state.
std::string boundedText(const char* text, size_t size) {
  size_t length = 0;
  while (length < size && text[length]) ++length;
  return std::string(text, length == size ? 0 : length);
}

// The child keeps the pipe's writing end open until it ends: the parent
// sees the end as the end of the pipe.
[[noreturn]] void runChild(const std::function<int()>& work, SharedState* shared, pid_t parent) {
  // Die with the parent, so that a tool stopped by the user leaves no plug-in running.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(1);
  // A fault must end the child with its signal for the parent to report it
  // (a sanitizer runtime would turn it into an ordinary exit), and a
  // deliberate report needs no core file.
  for (int fault : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) ::signal(fault, SIG_DFL);
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  childState = shared;
  PluginCallWatch::install(&shared->watch);
  const int result = work();
  shared->finished.store(true, std::memory_order_release);
  std::exit(result);
}

}  // namespace

void GuardedRun::removeOnFailure(const std::string& path) {
  if (!childState) return;
  std::string absolute;
  if (!path.empty()) {
    std::error_code error;
    absolute = std::filesystem::absolute(path, error).string();
    if (error) absolute = path;
  }
  char* field = childState->removePath;
  const size_t length = absolute.size() < sizeof(childState->removePath) ? absolute.size() : 0;
  std::memcpy(field, absolute.data(), length);
  field[length] = 0;
}

GuardedRun::Outcome GuardedRun::run(const std::function<int()>& work) const {
  Outcome outcome;
  void* memory = ::mmap(nullptr, sizeof(SharedState), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) {
    outcome.message = std::string("cannot share memory with a child process: ") + std::strerror(errno);
    return outcome;
  }
  auto* shared = new (memory) SharedState();
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    outcome.message = std::string("cannot make a pipe: ") + std::strerror(errno);
    ::munmap(memory, sizeof(SharedState));
    return outcome;
  }
  // Output still buffered here would otherwise be written twice. A child
  // nobody waits for (SIGCHLD ignored, which a parent process may hand
  // down) could not be waited for here either.
  std::fflush(nullptr);
  struct sigaction childEnds {};
  childEnds.sa_handler = SIG_DFL;
  struct sigaction previous {};
  ::sigaction(SIGCHLD, &childEnds, &previous);
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    runChild(work, shared, parent);
  }
  ::close(ends[1]);
  if (child < 0) {
    outcome.message = std::string("cannot start a child process: ") + std::strerror(errno);
    ::sigaction(SIGCHLD, &previous, nullptr);
    ::close(ends[0]);
    ::munmap(memory, sizeof(SharedState));
    return outcome;
  }

  using Clock = std::chrono::steady_clock;
  const PluginCallWatch& watch = shared->watch;
  uint32_t seenCalls = watch.callsStarted();
  Clock::time_point since = Clock::now();
  pollfd end{ends[0], POLLIN, 0};
  int status = 0;
  bool hung = false;
  for (;;) {
    // The pipe ends when the child does; after that the poll only paces the loop.
    if (::poll(&end, 1, end.fd >= 0 ? 100 : 10) > 0 && end.fd >= 0) {
      char byte;
      if (::read(end.fd, &byte, 1) <= 0) end.fd = -1;
    }
    const pid_t waited = ::waitpid(child, &status, WNOHANG);
    if (waited == child) break;
    if (waited < 0 && errno != EINTR) {
      outcome.message = std::string("lost the child process: ") + std::strerror(errno);
      ::kill(child, SIGKILL);
      break;
    }
    if (callLimit <= 0.0) continue;
    const uint32_t calls = watch.callsStarted();
    if (calls != seenCalls || !watch.inCall()) {
      seenCalls = calls;
      since = Clock::now();
    } else if (std::chrono::duration<double>(Clock::now() - since).count() > callLimit) {
      ::kill(child, SIGKILL);
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      hung = true;
      break;
    }
  }
  ::close(ends[0]);
  ::sigaction(SIGCHLD, &previous, nullptr);

  const std::string call = watch.lastCall();
  if (!outcome.message.empty()) {
    outcome.ending = Outcome::Ending::failed;
  } else if (hung) {
    outcome.ending = Outcome::Ending::hung;
    outcome.signal = SIGKILL;
    outcome.message = "the plug-in did not answer within " + seconds(callLimit) + " during " + call + "; stopped it";
  } else if (WIFSIGNALED(status)) {
    outcome.ending = Outcome::Ending::crashed;
    outcome.signal = WTERMSIG(status);
    const std::string how = "crashed with " + signalText(outcome.signal);
    if (watch.inCall()) {
      outcome.message = "the plug-in " + how + " during " + call;
    } else if (!call.empty()) {
      outcome.message = how + " after the plug-in's " + call + " returned";
    } else {
      outcome.message = how + " before any call into the plug-in";
    }
  } else if (!shared->finished.load(std::memory_order_acquire)) {
    outcome.ending = Outcome::Ending::quit;
    outcome.exitCode = WEXITSTATUS(status);
    const std::string code = "(status " + std::to_string(outcome.exitCode) + ")";
    if (watch.inCall()) {
      outcome.message = "the plug-in ended the process " + code + " during " + call;
    } else if (!call.empty()) {
      outcome.message =
          "the process ended " + code + " after the plug-in's " + call + " returned, before its work was done";
    } else {
      outcome.message = "the process ended " + code + " before its work was done";
    }
  } else {
    outcome.ending = Outcome::Ending::exited;
    outcome.exitCode = WEXITSTATUS(status);
  }
  if (outcome.ending != Outcome::Ending::exited && outcome.ending != Outcome::Ending::failed) {
    const std::string unfinished = boundedText(shared->removePath, sizeof(shared->removePath));
    if (!unfinished.empty() && ::unlink(unfinished.c_str()) == 0) {
      outcome.message += " (removed the unfinished " + unfinished + ")";
    }
  }
  ::munmap(memory, sizeof(SharedState));
  return outcome;
}
