// The benchmark's static frame written as a hand-made GL program: the sheets from one vertex
// buffer and one index buffer, the camera, light and material the scene's frame left in the
// context, fixed-function lighting, and the sheet texture modulated on unit 0 when there is one.
// It talks to the driver directly, past the emulation layer, so it is the least a program can
// ask of the driver for the picture: the anchor the scene's frames are measured against.
#pragma once

#include <cstdint>
#include <vector>

class RawSheets {
 public:
  RawSheets() = default;
  ~RawSheets();
  RawSheets(const RawSheets&) = delete;
  RawSheets& operator=(const RawSheets&) = delete;

  // Run right after a frame of the scene, whose projection, light 0 and front material it
  // keeps. Vertices are (position, normal, texture coordinates) as 8 floats; each sheet is
  // drawn at view * translate(0, 0, depths[i]).
  bool Init(const std::vector<float>& vertices, const std::vector<uint16_t>& indices,
            const float view[16], const std::vector<float>& depths, const std::vector<uint8_t>* rgba64);
  // With clientArrays the vertices and indices are read from client memory instead of the
  // buffers, for comparison.
  void UseClientArrays(bool clientArrays) { clientArrays_ = clientArrays; }
  // Begin sets the state every frame draws with, once, keeping the context's own; End puts it
  // back. A frame is the clear and the ten draws, ended by glFlush and glFinish as the scene's is.
  void Begin();
  void DrawFrame();
  void End();

 private:
  uint32_t vertexBuffer_ = 0, indexBuffer_ = 0, texture_ = 0;
  int32_t indexCount_ = 0, vertexCount_ = 0;
  float projection_[16] = {}, view_[16] = {}, light_[4][4] = {}, material_[4][4] = {};
  float shininess_ = 0, ambient_[4] = {};
  std::vector<float> depths_;
  std::vector<float> vertices_;
  std::vector<uint16_t> indices_;
  bool clientArrays_ = false;
};
