// One ARB fragment program per distinct combiner / texture shader state, generated and
// compiled on the first draw that needs it and looked up by its key afterwards. A draw with
// the same state as the previous one costs a key build and a comparison; constants are
// loaded as program local parameters only when they change.
#pragma once

#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "platform/gl/fragment_program_key.h"

// The programs of one context (a member of its layer context).
struct FragmentProgramCache {
  static constexpr int kLocals = 2 + 2 * kMaxGeneralCombiners;

  struct Program {
    GLuint id;  // 0 when the program failed to compile: the draw falls back to the driver
    float locals[kLocals][4];
    bool localsLoaded;
    float eyes[kLayerTextureUnits][3];
    bool eyesLoaded;
  };

  struct KeyHash {
    size_t operator()(const ProgramKey& k) const {
      return std::hash<std::string_view>{}(
          std::string_view(reinterpret_cast<const char*>(&k), sizeof k));
    }
  };

  struct KeyEqual {
    bool operator()(const ProgramKey& a, const ProgramKey& b) const {
      return std::memcmp(&a, &b, sizeof a) == 0;
    }
  };

  std::unordered_map<ProgramKey, Program, KeyHash, KeyEqual> programs;
  ProgramKey lastKey{};
  Program* last = nullptr;
  int compiles = 0;
  // The driver's GL_FRAGMENT_PROGRAM_ARB enable as the layer last set it; -1 unknown.
  int enabled = -1;
  // The bound program's key was built from the layer's own state alone (combiners without
  // texture shaders or fog, which read texture formats and the fog mode from the driver), at
  // change count settledAt: until the state changes, a draw needs no key and no constants.
  bool settled = false;
  uint32_t settledAt = 0;
};

// Before every draw: binds and enables the program for the current state, or disables
// fragment programs when neither combiners nor texture shaders are on.
void FragmentProgramBeforeDraw();
// The driver's fragment-program enable may have changed behind the layer (glPopAttrib).
void FragmentProgramInvalidate();
// Programs compiled in the current context.
int FragmentProgramCompileCount();
