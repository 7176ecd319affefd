// Register-combiner set-ups shared by the layer blend modes and the post effects.
#pragma once

#include <cstdint>

struct Texture;

// spare0.a = primary alpha x texture 0 alpha; the alpha of every draw-time effect.
void CombineCoverageAlpha();
// Final combiner writing spare0.rgb (premultiplied by spare0.a when premultiply is set) with
// spare0.a as alpha.
void FinalSpare0(bool premultiply);
// The brightness / contrast set-up: spare0.rgb = (2t - 1) g + o with g = clamp(c + 0.5, 0, 1)
// and o = (b + 1) / 2, alpha the coverage; enables one combiner stage.
void SetUpBrightnessContrast(float brightness, float contrast, bool premultiply);
// Binds texture on units 0 to 3 with identity texture matrices, and unbinds them again.
void BindOnFourUnits(Texture* texture);
void UnbindFourUnits(Texture* texture);
// One quad from (-1, -1) to (x1, y1) with texture coordinates (0, 0) ... (s, t) on units 0-3,
// unit k shifted by offsets[k].
void DrawFourUnitQuad(float x1, float y1, float s, float t, const float offsets[4][2]);
