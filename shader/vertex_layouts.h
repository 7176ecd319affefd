// Copies of the working vertices (22 floats: position, normal, three (u, v) channels, tangent,
// binormal) into the compact layouts the shaders draw from.
#pragma once

#include <cstdint>

struct SceneObject;

// position, 0
void FillPositionLayout(const SceneObject& source, uint8_t* destination);
// position, normal, channel 0
void FillStandardLayout(const SceneObject& source, uint8_t* destination);
// position, normal, channel 0, channel 1, 0, 0
void FillMultiLayout(const SceneObject& source, uint8_t* destination);
