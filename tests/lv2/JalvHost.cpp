/*
 * Runs a private JACK server on the dummy back end, then jalv as a client of it, and ends both
 * again. Children are started with posix_spawnp: stdin comes from /dev/null, and stdout and stderr
 * go to one truncated log file. An environment list overrides the inherited variables of the same
 * name. The constructor blocks until jack_wait reports the server, and starts jalv only after
 * that. running() and stop() reap jalv and record its status in jalvStatus. The destructor stops
 * jalv before it ends the server.
 */
#include "JalvHost.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

// Numbers the servers this process starts, so that two hosts in one test run never share a server
// name.
int serverCount = 0;

// An exit status, or 128 + the signal that ended the process.
int outcome(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // -1 when the status shows neither an exit nor a signal.
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

}  // namespace

JalvHost::JalvHost(const Programs& programs, const std::string& lv2Path, const std::string& pluginUri,
                   const std::vector<std::string>& controls, const std::string& logFolder) {
  // The pid and the counter together make a name that no other process or instance uses.
  const std::string name = "lv2ui-test-" + std::to_string(getpid()) + "-" + std::to_string(++serverCount);
  // JACK_DEFAULT_SERVER lets jack_wait and jalv find this server without a name argument.
  // JACK_NO_START_SERVER keeps a client from starting a server of its own when this one is not up.
  const std::vector<std::string> environment = {"JACK_NO_AUDIO_RESERVATION=1", "JACK_NO_START_SERVER=1",
                                                "JACK_DEFAULT_SERVER=" + name, "LV2_PATH=" + lv2Path};
  server = spawn({programs.jackd, "-n", name, "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "256"}, environment,
                 logFolder + "/jackd.log");
  // jalv stays -1 here, so started() reports false.
  if (server <= 0) return;
  const pid_t waiting =
      spawn({programs.jackWait, "-s", name, "-w", "-t", "30"}, environment, logFolder + "/jack_wait.log");
  int status = 0;
  // If the wait fails, jalv is not started but the server keeps running until the destructor ends
  // it.
  if (waiting <= 0 || waitpid(waiting, &status, 0) != waiting || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return;
  std::vector<std::string> arguments = {programs.jalv};
  for (const std::string& control : controls) {
    arguments.push_back("-c");
    arguments.push_back(control);
  }
  arguments.push_back(pluginUri);
  jalvLog = logFolder + "/jalv.log";
  jalv = spawn(arguments, environment, jalvLog);
}

JalvHost::~JalvHost() {
  stop();
  // jalv goes first so that it never outlives the server it is connected to.
  if (server > 0) finish(server, SIGTERM);
  server = -1;
}

pid_t JalvHost::spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                      const std::string& output) {
  std::vector<std::string> variables = environment;
  for (char** e = environ; *e; ++e) {
    const std::string variable = *e;
    const std::string name = variable.substr(0, variable.find('='));
    bool replaced = false;
    // A match needs the whole name followed by "=", so PATH does not count as overriding PATHX.
    for (const std::string& own : environment) replaced = replaced || own.compare(0, name.size() + 1, name + "=") == 0;
    // Inherited variables come after the overrides and only when no override has the same name.
    if (!replaced) variables.push_back(variable);
  }
  std::vector<char*> argv, envp;
  // The pointers point into the strings of arguments and variables, which outlive the spawn call.
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& v : variables) envp.push_back(const_cast<char*>(v.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // stderr becomes a copy of the already opened stdout, so both streams share one log file.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int JalvHost::finish(pid_t pid, int signal) {
  kill(pid, signal);
  int status = 0;
  // A bounded wait: one that does not end in time is killed.
  for (int tries = 0; tries < 300; ++tries) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return outcome(status);
    // waitpid fails, for example when the child was already reaped, so no status can be had.
    if (done < 0) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid, SIGKILL);
  // This blocking reap keeps the killed child from staying a zombie.
  waitpid(pid, &status, 0);
  return -1;
}

bool JalvHost::running() {
  if (jalv <= 0) return false;
  int status = 0;
  const pid_t done = waitpid(jalv, &status, WNOHANG);
  if (done == 0) return true;
  // jalv is set to -1 so the pid is never waited on or signalled again, and later calls keep the
  // recorded status.
  jalvStatus = done == jalv ? outcome(status) : -1;
  jalv = -1;
  return false;
}

int JalvHost::stop() {
  // running() reaps a jalv that has already exited, so only a live one is signalled.
  if (jalv > 0 && running()) {
    jalvStatus = finish(jalv, SIGTERM);
    jalv = -1;
  }
  // Repeated calls return the same recorded status.
  return jalvStatus;
}

std::string JalvHost::log() const {
  std::ifstream file(jalvLog);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}
