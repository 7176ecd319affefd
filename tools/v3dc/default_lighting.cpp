/*
 * Fills in lighting for an imported document that has no lights: a grey light track that copies
 * the first camera's key positions, and a grey scene ambient. The text built for the caller
 * doubles as state: if it is still empty when the ambient is chosen, no light was added.
 */
#include "tools/v3dc/default_lighting.h"

#include <cstdio>

namespace {

constexpr float kAmbientWithHeadlight = 0.2f;

std::string Level(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", double(v));
  return text;
}

}  // namespace

std::string ApplyDefaultLighting(V3dDocument& doc, const DefaultLighting& lighting) {
  std::string said;
  if (lighting.headlight && doc.lights.empty()) {
    V3dTrack<V3dLightKey> light;
    light.name = "headlight";
    const float c = lighting.headlightLevel;
    // At the camera's place at every key of the first camera; without cameras the player looks
    // from the origin.
    if (!doc.cameras.empty()) {
      for (const V3dCameraKey& key : doc.cameras[0].keys) {
        if (key.kind == kKeyStep) continue;
        V3dLightKey at;
        at.ticks = key.ticks;
        at.position = key.pose.translation;
        at.colour = {c, c, c};
        light.keys.push_back(at);
      }
    }
    if (light.keys.empty()) {
      V3dLightKey at;
      at.colour = {c, c, c};
      light.keys.push_back(at);
    }
    doc.lights.push_back(light);
    said = "no lights in the model: added a headlight of " + Level(c) + " at " +
           (doc.cameras.empty() ? std::string("the origin") : "camera \"" + doc.cameras[0].name + "\"");
  }
  // An ambient of zero or more from the caller wins, even 0. Otherwise 0.2 goes with an added
  // headlight, and -1 leaves doc.ambient as imported.
  float ambient = lighting.ambient >= 0 ? lighting.ambient : said.empty() ? -1 : kAmbientWithHeadlight;
  if (ambient >= 0) {
    doc.ambient = {ambient, ambient, ambient};
    said += (said.empty() ? "scene ambient " : " and a scene ambient of ") + Level(ambient);
  }
  if (!said.empty()) said += " (--no-headlight and --ambient V change this).";
  return said;
}
