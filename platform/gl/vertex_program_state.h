// What NV_vertex_program keeps for one context (a member of its layer context): the program
// objects with the ARB translations made for them, c[], matrix tracking, and what the driver was
// last given. See vertex_program.h.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/gl/layer_calls.h"
#include "platform/gl/vertex_program_code.h"
#include "platform/gl/vertex_program_translator.h"

struct VertexProgramState {
  struct Variant {
    VpTranslation key;
    GLuint arbProgram = 0;  // 0 when the driver refused the translation
    uint32_t copies = 0;    // tracked groups read from program.env (VpTrackedCopies)
  };

  struct ProgramObject {
    VpTarget target = VpTarget::VertexProgram;
    std::string text;
    VertexProgramCode code;
    uint32_t generation = 0;
    std::vector<Variant> variants;
  };

  std::unordered_map<GLuint, ProgramObject> programs;
  std::unordered_set<GLuint> reserved;  // names handed out by glGenProgramsNV, not loaded yet
  GLuint nextName = 1;
  uint32_t nextGeneration = 1;
  GLuint bound = 0;
  ProgramObject* boundObject = nullptr;  // element pointers of the map stay valid
  int errorPosition = -1;

  float params[kVpParameters][4] = {};
  VpTrack track[kVpTrackGroups];
  uint32_t trackVersion = 1;

  uint16_t arrays = 0;          // NV attribute arrays enabled by the program
  // v[2], v[4], v[5] last set by glVertexAttrib4fNV: the conventional current values hold
  // only their first components, so the program reads the generic current value instead
  // while the conventional one still equals what was set (nothing changed it since).
  uint16_t currentGeneric = 0;
  float current[kVpAttributes][4] = {};
  uint16_t appliedArrays = 0;   // generic arrays enabled in the driver
  bool colorSumForced = false;  // color sum switched on for vertex program mode
  // Vertex program mode as last enabled or asked, valid while no glPopAttrib came since
  // (enableKnownAtPop): a query before every draw would make Mesa's GL thread wait for it.
  bool programEnabled = false;
  bool enableKnown = false;
  uint32_t enableKnownAtPop = 0;
  int textureCoordinates = 8;  // of the driver, at most 8
  int textureUnits = 4;

  // What the last draw bound, to make a draw on a cache hit a comparison.
  const ProgramObject* lastProgram = nullptr;
  uint32_t lastGeneration = 0;
  uint16_t lastGeneric = 0;
  uint32_t lastTrackVersion = 0;
  uint32_t lastCopies = 0;
};

