#include "Instrument.h"

#include <cstring>

void Instrument::programName(int32_t program, char name[25]) {
  if (program == 0)
    std::strcpy(name, "Default");
  else
    name[0] = '\0';
}
