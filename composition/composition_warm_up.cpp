#include <algorithm>
#include <vector>

#include "composition/composition.h"
#include "composition/layer.h"
#include "footage/scene_host.h"
#include "platform/gl/gl.h"
#include "texture/pseudo_random.h"
#include "texture/texture_manager.h"

void Composition::WarmUp() {
  // Each layer's start is the first time its set-up is drawn; times are visited in order so
  // feedback effects see their frames in sequence, as in playback.
  std::vector<float> times;
  for (const Layer* layer : layers) times.push_back(std::clamp(layer->start, start, end));
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  // The warm-up draws with the player's one generator as every other draw does (the water's
  // rain, the Noise effect's seed), but playback must find the sequence where loading left it:
  // numbers taken by the warm-up would move every raindrop played before the next reseed.
  const PseudoRandom random = textureManager ? textureManager->random : PseudoRandom();
  // Each layer is drawn by the first of these frames that shows it and left out of the later
  // ones (Render), so the warm-up costs one draw per layer, not one per layer and start time.
  // The same for the scenes' shaders: water drawn at a scene time its load did not draw would
  // step the ripples ahead of playback.
  if (sceneHost) sceneHost->BeginWarmUp();
  warmingUp = true;
  ++warmUpPass;
  for (float t : times) Render(t);
  warmingUp = false;
  if (textureManager) textureManager->random = random;
  if (sceneHost) sceneHost->EndWarmUp();
  // Playback starts afresh: its first frame is frame 1 and has no previous frame, so no
  // feedback effect mixes in a picture of the warm-up (which drew times far ahead).
  frameNumber = 0;
  for (int32_t i = 0; i < targets.Count(); ++i) {
    if (targets[i].owned) targetPool.Give(targets, i);
    targets[i].lastUse = 0;
  }
  glFinish();
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
}
