// Creation of footage from a preload entry, by the last three characters of its file name.
// Unrecognised extensions and footage that fails to initialise or load end the program.
#pragma once

#include <cstdint>

class Composition;

// Creates, initialises and loads the footage for name and appends it to the root composition's
// footage table under id. Names of four characters or fewer create nothing; audio creates
// nothing when the composition's sound is off.
void CreateFootage(Composition* composition, const char* name, int32_t id, int32_t camera);

// The extension code of a name: its last three characters in upper case, E1 * 65536 + E2 * 256
// + E3 (for ".xm" the dot is part of the code). 0 for names of four characters or fewer.
uint32_t FootageExtensionCode(const char* name);
