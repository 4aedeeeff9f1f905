// Brakkum2 as plug-ins present it.
#pragma once

#include "InstrumentDescription.h"

const InstrumentDescription& brakkum2Description();
