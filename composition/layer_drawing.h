// Drawing one layer into the back buffer: its texture, its blend mode (footage/blend_mode.h)
// and its placement, as one quad or, with a grid effect, as a mesh whose texture coordinates the
// effect bends.
#pragma once

#include <cstdint>

#include "composition/layer_geometry.h"

class Composition;
class Layer;
class PostEffect;
struct Texture;
struct RenderRecord;

void DrawLayer(Layer& layer, const RenderRecord& record);
void DrawQuad(const Layer& layer, bool noTexture, float sExtent, float tExtent);
// The grid effect's bent picture of source (bound on unit 0) over the parallelogram p0, p1, p2
// (the frame corners (-1, -1), (1, -1) and (-1, 1)), in colour (1, 1, 1, alpha), built in the
// composition's grid buffers. Nothing is drawn for a source under 8 texels wide or high.
void DrawBentGrid(Composition& owner, PostEffect& gridEffect, Texture& source, Corner p0, Corner p1, Corner p2,
                  float alpha);
