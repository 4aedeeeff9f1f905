// Runs one of the command-line tools as a user would and collects its exit
// status and both output streams.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace plugin_test {

struct RunResult {
  bool exited = false;  // false when a signal ended it
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string readTextFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::string shellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += '\'';
  return quoted;
}

// scratch is a folder for the captured output streams.
inline RunResult runTool(const std::string& program, const std::vector<std::string>& args,
                         const std::filesystem::path& scratch) {
  std::string command = shellQuote(program);
  for (const std::string& arg : args) {
    command += ' ';
    command += shellQuote(arg);
  }
  const std::filesystem::path out = scratch / "stdout.txt";
  const std::filesystem::path err = scratch / "stderr.txt";
  command += " >";
  command += shellQuote(out.string());
  command += " 2>";
  command += shellQuote(err.string());
  const int status = std::system(command.c_str());
  RunResult result;
  result.exited = WIFEXITED(status);
  result.exitCode = result.exited ? WEXITSTATUS(status) : -1;
  result.out = readTextFile(out);
  result.err = readTextFile(err);
  return result;
}

}  // namespace plugin_test
