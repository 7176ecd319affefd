// A composition description on disk, compiled the way `vaec c` compiles it: the player uses
// this to play a description directly, so both print the same lines for the same mistakes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct VaeDocument;

// The whole file at path; false when it cannot be read.
bool ReadWholeFile(const char* path, std::string* data);

// Reads and compiles the description at path. Prints "Warning: <path>: ..." for each warning
// and, on failure, one "Error: <path>: ..." line. With filesIn, every preload file must be
// found from that folder the way the player finds it (an error names each one missing).
bool CompileDescriptionFile(const char* path, const char* filesIn, std::vector<uint8_t>* bytes);

// The preload files the player would not find when run in folder dir: one line each, naming
// the item and the places looked in. The player tries the name as given, then its bare name
// in the folder and in scenes/, gfx/ and maps/.
std::vector<std::string> MissingFiles(const VaeDocument& document, const std::string& dir);
