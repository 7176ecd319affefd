// Any bytes as an NV vertex program and as a vertex state program: the parser must stop
// cleanly inside the text, and whatever it accepts must run and translate.
#include <cstddef>
#include <cstdint>

#include "platform/gl/vertex_program_interpreter.h"
#include "platform/gl/vertex_program_parser.h"
#include "platform/gl/vertex_program_translator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  for (VpTarget target : {VpTarget::VertexProgram, VpTarget::VertexStateProgram}) {
    VertexProgramCode code;
    VpParseResult r = ParseVertexProgram(target, text, size, &code);
    if (!r.ok) {
      if (r.errorPosition < 0 || size_t(r.errorPosition) > size) __builtin_trap();
      continue;
    }
    VpRegisters regs;
    for (int i = 0; i < kVpAttributes; ++i) regs.attribute[i][0] = float(i) - 7.5f;
    for (int i = 0; i < kVpParameters; ++i) regs.parameter[i][1] = float(i) * 0.5f;
    RunVertexProgram(code, &regs);
    VpTranslation how;
    how.genericAttributes = uint16_t(size * 2654435761u);
    how.track[size % kVpTrackGroups] = {VP_TRACK_MVP, VP_TRACK_INVERSE};
    volatile size_t length = TranslateVertexProgram(code, how).size();
    (void)length;
  }
  return 0;
}
