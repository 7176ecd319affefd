// Wavefront OBJ meshes for the showcase's scenes (v3dc imports them), with normals and one
// set of texture coordinates.
#pragma once

#include <string>

bool WriteSphere(const std::string& path, float radius, int slices, int stacks);
bool WriteTorus(const std::string& path, float major, float minor, int around, int tube);
bool WriteCube(const std::string& path, float half);  // each face mapped 0...1
bool WriteGrid(const std::string& path, float half, int cells, float repeat);  // in the xz plane, facing +y
