// The light an imported model is given when it brings none. Model files often carry no light
// (viewers light them themselves); a V3D scene without lights and with a black ambient draws
// black, so v3dc adds a headlight that follows the first camera and a grey scene ambient.
#pragma once

#include <string>

#include "tools/v3dc/v3d_document.h"

struct DefaultLighting {
  bool headlight = true;  // add one when the model has no lights
  float headlightLevel = 0.8f;
  float ambient = -1;     // < 0: 0.2 with a headlight added, the model's own otherwise
};

// Applies the defaults to an imported document; returns the line that says what was added
// (empty when nothing was).
std::string ApplyDefaultLighting(V3dDocument& document, const DefaultLighting& lighting);
