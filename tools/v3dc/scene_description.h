// The JSON scene description v3dc compiles (tools/README.md documents it) and the import of
// whole scenes and single meshes from OBJ, glTF and the other formats assimp reads.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "tools/v3dc/v3d_document.h"

// baseDirectory resolves the "import" paths of meshes. False with a message in error.
bool DescriptionToDocument(const nlohmann::json& description, const std::string& baseDirectory,
                           V3dDocument& document, V3dWriteOptions& options, std::string& error);

// One mesh of a model file: the one named, else the one at index (0 by default). Normals the
// file lacks are computed from the faces.
bool ImportMesh(const std::string& path, const std::string& name, int index, float scale,
                V3dMesh& mesh, std::string& error);

// A whole animated scene: every mesh node becomes an object, cameras, lights and materials
// follow; node animation is sampled at rate keys per second over the longest animation.
bool ImportScene(const std::string& path, float rate, V3dDocument& document, std::string& error);

// Vertex normals as the normalised sums of the face normals around each vertex.
void ComputeNormals(V3dMesh& mesh);
