// Hand-made V3D bytes for the cases the format's corners need, field by field.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "scene/scene.h"
#include "scene/scene_renderer.h"
#include "tests/scene/memory_file.h"

// Calls append and return the object, so they chain in the order of the fields. Put copies the
// value's own bytes, so the argument's type fixes the width of the field; hence the casts at the
// callers.
struct Bytes {
  std::vector<uint8_t> data;
  template <typename T>
  Bytes& Put(T value) {
    uint8_t raw[sizeof value];
    std::memcpy(raw, &value, sizeof value);
    data.insert(data.end(), raw, raw + sizeof value);
    return *this;
  }
  // Pads with zeros or cuts to the field's size. A text that fills the field has no zero at its
  // end.
  Bytes& Text(const std::string& text, size_t field) {
    std::vector<uint8_t> padded(field, 0);
    std::memcpy(padded.data(), text.data(), std::min(text.size(), field));
    data.insert(data.end(), padded.begin(), padded.end());
    return *this;
  }
  Bytes& Append(const std::vector<uint8_t>& more) {
    data.insert(data.end(), more.begin(), more.end());
    return *this;
  }
  Bytes& Zeros(size_t n) {
    data.insert(data.end(), n, 0);
    return *this;
  }
};

struct SceneCounts {
  uint16_t tracks = 0, objects = 0, cameras = 0, lights = 0, materials = 0;
};

// Comes to 318 bytes: 16 + 8 + 10 + 24 + 260.
inline Bytes SceneHeader(SceneCounts c, int32_t startTicks = 0, int32_t endTicks = 48000) {
  Bytes b;
  b.Put(uint32_t(0x5752454E)).Put(uint32_t(774)).Put(uint32_t(0x4D4F4F43)).Put(uint32_t(30));
  b.Put(startTicks).Put(endTicks);
  b.Put(c.tracks).Put(c.objects).Put(c.cameras).Put(c.lights).Put(c.materials);
  b.Zeros(24);       // background and ambient colour
  b.Text("", 260);   // no environment map
  return b;
}

inline void TrackHeader(Bytes& b, const std::string& name, uint16_t keys, uint8_t type) {
  b.Text(name, 64).Put(keys).Put(type).Put(uint8_t(0));
}

// The size counts the kind byte and the payload but not itself or the ticks: a payload of 52 bytes
// is stored as 53.
inline void Key(Bytes& b, int32_t ticks, uint8_t kind, const std::vector<uint8_t>& payload) {
  b.Put(uint32_t(1 + payload.size())).Put(ticks).Put(kind).Append(payload);
}

// A loaded scene with what loading printed.
struct LoadedScene {
  // Declared before the scene, which is built on a pointer to it, so that the scene is destroyed
  // first.
  std::unique_ptr<SceneRenderer> renderer = std::make_unique<SceneRenderer>();
  std::unique_ptr<Scene> scene;
  bool ok = false;
  std::string output;
};

inline LoadedScene LoadBytes(const std::vector<uint8_t>& bytes, bool predecode = false) {
  LoadedScene loaded;
  loaded.scene = std::make_unique<Scene>(loaded.renderer.get());
  MemoryFile file(bytes);
  testing::internal::CaptureStdout();
  loaded.ok = loaded.scene->Load(&file);
  // Done within the capture, so reports from decoding are part of the output.
  if (loaded.ok && predecode) loaded.scene->Predecode();
  loaded.output = testing::internal::GetCapturedStdout();
  return loaded;
}
