// The four programs every new Brakkum2 instance starts with.
#pragma once

#include "Brakkum2Config.h"
#include "ProgramRecord.h"

class ProgramBank;

/// The factory bank in chunk layout: 4 x 360 bytes.
extern const ProgramRecord kFactoryPrograms[brakkum2::kNumPrograms];

/// Copies the factory records into a freshly created bank, byte for byte.
void loadFactoryPrograms(ProgramBank& bank);
