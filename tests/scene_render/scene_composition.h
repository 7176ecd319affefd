// A scene written into the scratch folder and shown full-screen as the one layer of a
// composition, as the steady-state tests of the scene and its shaders need it.
#pragma once

#include <string>

#include "tests/composition/composition_fixture.h"
#include "tools/v3dc/v3d_document.h"

// Writes doc as s.v3d and a 10-second composition showing it as s.vae; returns the .vae's path.
std::string SceneComposition(const ScratchDir& dir, const V3dDocument& doc);
