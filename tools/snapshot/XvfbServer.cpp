/*
 * Starts a private Xvfb server with posix_spawnp and learns, through a pipe given to -displayfd,
 * the display number it picked, then sets DISPLAY to ":" plus that number for the rest of the
 * process. The spawned pid stays in server, so the destructor can stop it with SIGTERM and reap
 * it. Each failure returns false with a reason in lastError.
 */
#include "XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

XvfbServer::~XvfbServer() {
  // server is positive only after a successful spawn, because a failed one resets it to -1.
  if (server > 0) {
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
  }
}

bool XvfbServer::start(int width, int height) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) {
    lastError = "no pipe for Xvfb";
    return false;
  }
  // Xvfb writes the display number it chose to this descriptor.
  ::fcntl(pipeEnds[0], F_SETFD, FD_CLOEXEC);
  std::string descriptor = std::to_string(pipeEnds[1]);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::vector<std::string> arguments = {"Xvfb", "-displayfd", descriptor, "-screen", "0",
                                        screen, "-nolisten",  "tcp",      "-ac",     "-noreset"};
  std::vector<char*> argv;
  // argv points into the strings of arguments, so arguments must outlive the spawn call.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Its own messages are of no interest.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int spawned = ::posix_spawnp(&server, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  if (spawned != 0) {
    ::close(pipeEnds[0]);
    server = -1;
    lastError = "cannot start Xvfb (install xvfb)";
    return false;
  }
  std::string number;
  pollfd waiting = {pipeEnds[0], POLLIN, 0};
  char c = 0;
  // A line with the number, within ten seconds.
  while (::poll(&waiting, 1, 10000) > 0 && ::read(pipeEnds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(pipeEnds[0]);
  if (number.empty()) {
    lastError = "Xvfb named no display";
    return false;
  }
  ::setenv("DISPLAY", (":" + number).c_str(), 1);
  return true;
}
