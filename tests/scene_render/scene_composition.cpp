/*
 * Writes the document to s.v3d, then compiles s.vae, a composition that preloads that file and
 * shows it through one unscaled, opaque layer, and returns what the compiler helper returns.
 */
#include "tests/scene_render/scene_composition.h"

#include "tests/scene_render/scene_fixture.h"

std::string SceneComposition(const ScratchDir& dir, const V3dDocument& doc) {
  dir.Write("s.v3d", WriteScene(doc));
  std::string layer =
      R"({"footage": 1, "start": 0, "end": 10, "streams": {"position": [0, 1], "scale": [1, 1], "opacity": 1}})";
  return CompileComposition(dir, "s.vae",
                            R"({"preload": [{"id": 1, "file": ")" + dir.File("s.v3d") +
                                R"("}], "composition": {"end": 10, "layers": [)" + layer + "]}}");
}
