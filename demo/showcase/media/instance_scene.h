// The description of the showcase's instancing scene: a field of identical blocks (all but the
// first become instances), three coloured lights and a camera that loops its orbit.
#pragma once

#include <string>

bool WriteInstanceScene(const std::string& path);
