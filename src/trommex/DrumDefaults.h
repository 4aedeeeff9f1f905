// The program "Default": the values the engine's store starts with.
#pragma once

#include "TrommexConfig.h"

namespace trommex {

extern const float kDefaultParams[kNumParams];

}  // namespace trommex
