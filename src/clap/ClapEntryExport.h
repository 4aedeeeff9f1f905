// How a CLAP library exports its one symbol, clap_entry.
#pragma once

#ifdef _WIN32
#define CLAP_ENTRY_EXPORT __declspec(dllexport)
#else
#define CLAP_ENTRY_EXPORT __attribute__((visibility("default")))
#endif
