// ImageFootage: a still picture (JPEG, PNG, TGA or VW2) loaded once as a texture and shown at
// every time.
#pragma once

#include "footage/footage.h"

class FileSystem;

class ImageFootage : public Footage {
 public:
  explicit ImageFootage(FileSystem* files) : fileSystem_(files) {}
  bool Load(const char* name, int32_t camera) override;
  int32_t Kind() override { return kFootageImage; }
  Texture* GetTexture(float, float) override { return texture_; }

 private:
  FileSystem* fileSystem_;
  Texture* texture_ = nullptr;  // the texture manager's; never freed here
};
