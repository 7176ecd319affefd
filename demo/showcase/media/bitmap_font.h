// A 5 x 7 capital-letter font for the showcase's titles and labels.
#pragma once

#include <string>

#include "demo/showcase/media/picture.h"

// Width in texels of text drawn at the given scale (a glyph is 5 x 7 cells, 6 apart).
int TextWidth(const std::string& text, int scale);

// Draws text with its top-left corner at (x, y), each glyph cell scale x scale texels, in
// colour ink with a one-cell dark outline so it reads over any picture. Lower-case letters
// are drawn as capitals; characters without a glyph as spaces.
void DrawText(Picture& picture, int x, int y, const std::string& text, int scale, Colour ink);
