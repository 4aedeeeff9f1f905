// What the main function of every command-line tool does around its work.
#pragma once

// Seconds one call into a plug-in may take before a tool gives up on it.
constexpr double kDefaultCallSeconds = 10.0;

// Returns run(argc, argv), run in a child process (GuardedRun): a plug-in
// that crashes ends the tool with "name: the plug-in crashed with signal N
// during <call>", one whose call does not return within the time allowed
// with "name: the plug-in did not answer within N s during <call>", both
// with status 1. The option --timeout SECONDS (0: no limit; default
// kDefaultCallSeconds) sets that time and is taken out of argv before run
// sees it. A plug-in run through the emulator reports what it cannot do as
// an exception: that ends the tool with "name: message" on stderr and
// status 1, not an abort.
int runTool(const char* name, int (*run)(int, char**), int argc, char** argv);
