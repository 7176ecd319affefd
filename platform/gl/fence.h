// NV_fence: fences are GL sync objects; see fence.cpp.
#pragma once

#include <vector>

#include "platform/gl/layer_calls.h"

// The fences of one context (a member of its layer context); fences are not shared between
// contexts.
struct FenceTable {
  struct Fence {
    GLuint name;
    bool used;    // handed out by glGenFencesNV
    bool exists;  // set at least once
    bool status;  // TRUE once completion has been seen
    GLsync sync;
  };

  std::vector<Fence> fences;
  GLuint nextName = 1;
};
