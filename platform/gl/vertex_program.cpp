// The driver's ARB entry points are called directly: the GL library exports them.
#define GL_GLEXT_PROTOTYPES 1

#include "platform/gl/vertex_program.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/gl/layer_context_data.h"
#include "platform/gl/layer_state.h"
#include "platform/gl/vertex_program_interpreter.h"
#include "platform/gl/vertex_program_parser.h"
#include "platform/gl/vertex_program_tracking.h"
#include "platform/gl/vertex_program_translator.h"

namespace {

using Variant = VertexProgramState::Variant;
using ProgramObject = VertexProgramState::ProgramObject;

// All state here belongs to the current layer context, so program names, parameters and tracking
// are looked up afresh on each call.
VertexProgramState& Current() { return CurrentLayerContext().vertexPrograms; }

bool IsVertexTarget(GLenum target) {
  return target == GL_VERTEX_PROGRAM_NV || target == GL_VERTEX_STATE_PROGRAM_NV;
}

// Drops the translations of p, skipping those the driver rejected, whose arbProgram is 0. Clearing
// lastProgram makes the next draw choose and bind a translation again instead of taking the
// shortcut in VertexProgramBeforeDraw.
void DeleteVariants(ProgramObject& p) {
  VertexProgramState& vp = Current();
  for (Variant& v : p.variants) {
    if (v.arbProgram) glDeleteProgramsARB(1, &v.arbProgram);
  }
  p.variants.clear();
  if (vp.lastProgram == &p) vp.lastProgram = nullptr;
}

// Writes one c[] row both to vp.params and to the driver's program.env, which must stay equal for
// untracked rows: queries and state programs read the copy, while draws read the driver's. It
// checks neither range nor tracking, so callers do that first.
void SetParameter(int index, const float v[4]) {
  VertexProgramState& vp = Current();
  std::memcpy(vp.params[index], v, sizeof vp.params[index]);
  glProgramEnvParameter4fvARB(GL_VERTEX_PROGRAM_ARB, GLuint(index), v);
}

// c[] as a vertex state program sees it: the stored rows with the tracked ones current.
void CurrentParameters(float out[kVpParameters][4]) {
  // A tracked group covers four rows, so group 2 overwrites out[8] to out[11] with rows computed
  // from the matrix as it is now. vp.params itself is not changed.
  VertexProgramState& vp = Current();
  std::memcpy(out, vp.params, sizeof vp.params);
  for (int group = 0; group < kVpTrackGroups; ++group) {
    if (vp.track[group].matrix != VP_TRACK_NONE) {
      VertexProgramTrackedRows(vp.track[group], &out[group * 4]);
    }
  }
}

ProgramObject* FindProgram(GLuint id) {
  VertexProgramState& vp = Current();
  auto it = vp.programs.find(id);
  return it == vp.programs.end() ? nullptr : &it->second;
}

// The translation of p for the current state, made and compiled on first use.
const Variant& VariantFor(ProgramObject& p, uint16_t generic) {
  // A variant is one driver program per distinct key. Only groups the program reads enter the key,
  // so tracking changes elsewhere reuse the same translation; with relative addressing any row may
  // be read, so every group enters it. The returned reference points into p.variants and lasts
  // until that vector next grows or is cleared.
  VertexProgramState& vp = Current();
  VpTranslation key;
  key.genericAttributes = generic;
  key.textureCoordinates = vp.textureCoordinates;
  for (int group = 0; group < kVpTrackGroups; ++group) {
    bool read = p.code.relativeAddressing;
    for (int i = 0; i < 4; ++i) read |= p.code.parametersRead[group * 4 + i] != 0;
    if (read) key.track[group] = vp.track[group];
  }
  for (const Variant& v : p.variants) {
    if (v.key == key) return v;
  }
  std::string text = TranslateVertexProgram(p.code, key);
  Variant v;
  v.key = key;
  if (p.code.relativeAddressing) v.copies = VpTrackedCopies(key);
  glGenProgramsARB(1, &v.arbProgram);
  glBindProgramARB(GL_VERTEX_PROGRAM_ARB, v.arbProgram);
  glProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(text.size()),
                     text.data());
  // Local parameters belong to the program object, so this one is set once here, while the new
  // program is still bound.
  glProgramLocalParameter4fvARB(GL_VERTEX_PROGRAM_ARB, 0, kVpBigLocal);
  // The error position is -1 when the driver accepted the text. A rejected translation is still
  // stored, with arbProgram 0, so later draws with the same key find it and neither compile nor
  // print again.
  GLint position = -1;
  glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
  if (position != -1) {
    const GLubyte* message = glGetString(GL_PROGRAM_ERROR_STRING_ARB);
    std::printf("Error: the driver rejected a translated vertex program at char %d: %s\n",
                int(position), message ? reinterpret_cast<const char*>(message) : "");
    glDeleteProgramsARB(1, &v.arbProgram);
    v.arbProgram = 0;
  }
  p.variants.push_back(v);
  return p.variants.back();
}

// The program.env rows of tracked groups a translation reads as copies, made current.
void UploadTrackedCopies(uint32_t copies) {
  // Bit n of copies stands for group n: 0b101 uploads rows 0 to 3 and 8 to 11. The shift ends the
  // loop once no bits remain. Only the driver's rows change, not vp.params.
  VertexProgramState& vp = Current();
  for (int group = 0; copies; ++group, copies >>= 1) {
    if (!(copies & 1)) continue;
    float rows[4][4];
    VertexProgramTrackedRows(vp.track[group], rows);
    glProgramEnvParameters4fvEXT(GL_VERTEX_PROGRAM_ARB, GLuint(group * 4), 4, &rows[0][0]);
  }
}

// Of the attributes in wanted, those whose current value is the generic one (currentGeneric)
// with no conventional array in the way. A conventional current value that no longer equals
// what glVertexAttrib4fNV set was changed by a conventional call, which sets v[n] itself.
uint16_t CurrentGenericAttributes(uint16_t wanted) {
  // Covers normal, secondary colour and fog coordinate, the attributes for which
  // glVertexAttrib4fNV also records the value in vp.current. For each it asks the driver for the
  // conventional value and compares it with the recorded one. A mismatch clears the bit in
  // currentGeneric for good, until glVertexAttrib4fNV sets that attribute again; an enabled
  // conventional array only skips the attribute for this draw.
  VertexProgramState& vp = Current();
  struct Alias {
    int index;
    GLenum array, current;
  };
  static const Alias kAliases[] = {{2, GL_NORMAL_ARRAY, GL_CURRENT_NORMAL},
                                   {4, GL_SECONDARY_COLOR_ARRAY, GL_CURRENT_SECONDARY_COLOR},
                                   {5, GL_FOG_COORD_ARRAY, GL_CURRENT_FOG_COORD}};
  uint16_t result = 0;
  for (const Alias& a : kAliases) {
    uint16_t bit = uint16_t(1u << a.index);
    if (!(wanted & vp.currentGeneric & bit) || glIsEnabled(a.array)) continue;
    // Four floats are needed even though three are compared, because the secondary colour query
    // returns four.
    float now[4] = {};
    glGetFloatv(a.current, now);
    // Only the components the conventional call carries can be compared: one for fog, three for
    // normal and secondary colour.
    int components = a.index == 5 ? 1 : 3;
    if (std::memcmp(now, vp.current[a.index], sizeof(float) * size_t(components)) == 0) {
      result = uint16_t(result | bit);
    } else {
      vp.currentGeneric = uint16_t(vp.currentGeneric & ~bit);
    }
  }
  return result;
}

// Brings the driver's generic array enables to the wanted mask, touching only the bits that
// differ. With 0b0011 applied and 0b0101 wanted, the difference is 0b0110: array 1 is disabled and
// array 2 enabled. appliedArrays must mirror the driver for this to work.
void ApplyArrays(uint16_t wanted) {
  VertexProgramState& vp = Current();
  uint16_t change = wanted ^ vp.appliedArrays;
  for (int i = 0; change; ++i, change >>= 1) {
    if (!(change & 1)) continue;
    if (wanted & (1u << i)) {
      glEnableVertexAttribArrayARB(GLuint(i));
    } else {
      glDisableVertexAttribArrayARB(GLuint(i));
    }
  }
  vp.appliedArrays = wanted;
}

// One name and function pair of the table that VertexProgramProcAddress searches; a new NV entry
// point has to be added there to be found by name.
struct EntryPoint {
  const char* name;
  void* function;
};

const EntryPoint kEntryPoints[] = {
    {"glGenProgramsNV", reinterpret_cast<void*>(&layer_glGenProgramsNV)},
    {"glDeleteProgramsNV", reinterpret_cast<void*>(&layer_glDeleteProgramsNV)},
    {"glLoadProgramNV", reinterpret_cast<void*>(&layer_glLoadProgramNV)},
    {"glBindProgramNV", reinterpret_cast<void*>(&layer_glBindProgramNV)},
    {"glIsProgramNV", reinterpret_cast<void*>(&layer_glIsProgramNV)},
    {"glGetProgramivNV", reinterpret_cast<void*>(&layer_glGetProgramivNV)},
    {"glExecuteProgramNV", reinterpret_cast<void*>(&layer_glExecuteProgramNV)},
    {"glProgramParameter4fNV", reinterpret_cast<void*>(&layer_glProgramParameter4fNV)},
    {"glProgramParameter4fvNV", reinterpret_cast<void*>(&layer_glProgramParameter4fvNV)},
    {"glProgramParameters4fvNV", reinterpret_cast<void*>(&layer_glProgramParameters4fvNV)},
    {"glGetProgramParameterfvNV", reinterpret_cast<void*>(&layer_glGetProgramParameterfvNV)},
    {"glTrackMatrixNV", reinterpret_cast<void*>(&layer_glTrackMatrixNV)},
    {"glGetTrackMatrixivNV", reinterpret_cast<void*>(&layer_glGetTrackMatrixivNV)},
    {"glVertexAttribPointerNV", reinterpret_cast<void*>(&layer_glVertexAttribPointerNV)},
    {"glVertexAttrib4fNV", reinterpret_cast<void*>(&layer_glVertexAttrib4fNV)},
    {"glVertexAttrib4fvNV", reinterpret_cast<void*>(&layer_glVertexAttrib4fvNV)},
};

}  // namespace

// ---- Program objects

void APIENTRY layer_glGenProgramsNV(GLsizei n, GLuint* ids) {
  VertexProgramState& vp = Current();
  if (n < 0) return LayerError(GL_INVALID_VALUE);
  for (GLsizei i = 0; i < n; ++i) {
    // A name counts as taken while it has a loaded program or is only reserved, and 0 is skipped
    // because it never names a program. The reservation keeps two calls from handing out the same
    // name before anything is loaded.
    while (vp.programs.count(vp.nextName) || vp.reserved.count(vp.nextName) || vp.nextName == 0) {
      ++vp.nextName;
    }
    vp.reserved.insert(vp.nextName);
    ids[i] = vp.nextName++;
  }
}

void APIENTRY layer_glDeleteProgramsNV(GLsizei n, const GLuint* ids) {
  VertexProgramState& vp = Current();
  if (n < 0) return LayerError(GL_INVALID_VALUE);
  for (GLsizei i = 0; i < n; ++i) {
    GLuint id = ids[i];
    // Zero is ignored, as are names without a program, though a mere reservation is released. The
    // order below matters: DeleteVariants and the boundObject test compare the object's address,
    // so both must run before erase destroys it.
    if (id == 0) continue;
    vp.reserved.erase(id);
    auto it = vp.programs.find(id);
    if (it == vp.programs.end()) continue;
    DeleteVariants(it->second);
    if (vp.boundObject == &it->second) vp.boundObject = nullptr;
    if (vp.bound == id) vp.bound = 0;
    vp.programs.erase(it);
  }
}

void APIENTRY layer_glLoadProgramNV(GLenum target, GLuint id, GLsizei len, const GLubyte* text) {
  VertexProgramState& vp = Current();
  if (!IsVertexTarget(target)) return LayerError(GL_INVALID_ENUM);
  if (id == 0 || len < 0) return LayerError(GL_INVALID_VALUE);
  VpTarget kind = target == GL_VERTEX_PROGRAM_NV ? VpTarget::VertexProgram
                                                 : VpTarget::VertexStateProgram;
  // A name keeps its target for as long as its program exists; loading the other kind under it
  // fails before anything is parsed or changed.
  ProgramObject* existing = FindProgram(id);
  if (existing && existing->target != kind) return LayerError(GL_INVALID_OPERATION);
  // Parsing goes into a local, so text that fails to parse leaves an existing program and its
  // translations as they were. The error position is recorded on success and failure alike, for
  // GL_PROGRAM_ERROR_POSITION_NV.
  VertexProgramCode code;
  VpParseResult result =
      ParseVertexProgram(kind, reinterpret_cast<const char*>(text), size_t(len), &code);
  vp.errorPosition = result.errorPosition;
  if (!result.ok) return LayerError(GL_INVALID_OPERATION);
  ProgramObject& p = vp.programs[id];
  DeleteVariants(p);
  p.target = kind;
  p.text.assign(reinterpret_cast<const char*>(text), size_t(len));
  p.code = code;
  // A reload keeps the object's address, so the fresh generation number is what tells
  // VertexProgramBeforeDraw that the code behind the same pointer has changed.
  p.generation = vp.nextGeneration++;
  vp.reserved.erase(id);
  // A name may be bound before it is loaded, which leaves boundObject null; loading it attaches
  // the object without a second bind.
  if (vp.bound == id) vp.boundObject = &p;
}

void APIENTRY layer_glBindProgramNV(GLenum target, GLuint id) {
  // No driver call is made here: the translation depends on arrays and tracking, so it is picked
  // at the next draw. A name with no program, 0 included, is accepted and leaves boundObject null,
  // while a vertex state program is refused.
  VertexProgramState& vp = Current();
  if (target != GL_VERTEX_PROGRAM_NV) return LayerError(GL_INVALID_ENUM);
  ProgramObject* p = FindProgram(id);
  if (p && p->target != VpTarget::VertexProgram) return LayerError(GL_INVALID_OPERATION);
  vp.bound = id;
  vp.boundObject = p;
}

GLboolean APIENTRY layer_glIsProgramNV(GLuint id) {
  // A name that was generated but not yet loaded gives GL_FALSE, since only loaded programs are in
  // the map.
  return id != 0 && FindProgram(id) ? GL_TRUE : GL_FALSE;
}

void APIENTRY layer_glGetProgramivNV(GLuint id, GLenum pname, GLint* params) {
  ProgramObject* p = FindProgram(id);
  // On either error params is left unwritten.
  if (!p) return LayerError(GL_INVALID_OPERATION);
  switch (pname) {
    case GL_PROGRAM_TARGET_NV:
      *params = p->target == VpTarget::VertexProgram ? GL_VERTEX_PROGRAM_NV
                                                     : GL_VERTEX_STATE_PROGRAM_NV;
      break;
    case GL_PROGRAM_LENGTH_NV: *params = GLint(p->text.size()); break;
    case GL_PROGRAM_RESIDENT_NV: *params = GL_TRUE; break;
    default: LayerError(GL_INVALID_ENUM);
  }
}

void APIENTRY layer_glExecuteProgramNV(GLenum target, GLuint id, const GLfloat* params) {
  // Runs a vertex state program on the CPU: the current c[] rows and params as v[0] go into a
  // register set, the interpreter runs the code, and the rows the code writes go back through
  // SetParameter. GL_VERTEX_PROGRAM_NV passes the first check as a known target but then gives
  // GL_INVALID_OPERATION.
  VertexProgramState& vp = Current();
  if (!IsVertexTarget(target)) return LayerError(GL_INVALID_ENUM);
  ProgramObject* p = FindProgram(id);
  if (!p || target != GL_VERTEX_STATE_PROGRAM_NV || p->target != VpTarget::VertexStateProgram) {
    return LayerError(GL_INVALID_OPERATION);
  }
  // Checked for all rows before running, so a refused call changes nothing. A program that writes
  // c[21] is refused while group 5, rows 20 to 23, tracks a matrix.
  for (int i = 0; i < kVpParameters; ++i) {
    if (p->code.parametersWritten[i] && vp.track[i / 4].matrix != VP_TRACK_NONE) {
      return LayerError(GL_INVALID_OPERATION);
    }
  }
  VpRegisters regs;
  CurrentParameters(regs.parameter);
  for (int i = 0; i < 4; ++i) regs.attribute[0][i] = params[i];
  RunVertexProgram(p->code, &regs);
  // Storing only the written rows keeps tracked values, which CurrentParameters put into regs, out
  // of vp.params.
  for (int i = 0; i < kVpParameters; ++i) {
    if (p->code.parametersWritten[i]) SetParameter(i, regs.parameter[i]);
  }
}

// ---- Program parameters and tracking

void APIENTRY layer_glProgramParameter4fNV(GLenum target, GLuint index, GLfloat x, GLfloat y,
                                           GLfloat z, GLfloat w) {
  const GLfloat v[4] = {x, y, z, w};
  layer_glProgramParameter4fvNV(target, index, v);
}

void APIENTRY layer_glProgramParameter4fvNV(GLenum target, GLuint index, const GLfloat* v) {
  VertexProgramState& vp = Current();
  if (target != GL_VERTEX_PROGRAM_NV) return LayerError(GL_INVALID_ENUM);
  if (index >= GLuint(kVpParameters)) return LayerError(GL_INVALID_VALUE);
  // A tracked row takes its value from the matrix, so a direct write is an error until tracking
  // ends. Row 9, for example, belongs to group 2.
  if (vp.track[index / 4].matrix != VP_TRACK_NONE) return LayerError(GL_INVALID_OPERATION);
  SetParameter(int(index), v);
}

void APIENTRY layer_glProgramParameters4fvNV(GLenum target, GLuint index, GLsizei count,
                                             const GLfloat* v) {
  VertexProgramState& vp = Current();
  if (target != GL_VERTEX_PROGRAM_NV) return LayerError(GL_INVALID_ENUM);
  // The count is compared with the rows left after index, which avoids an overflowing sum; the
  // index test before it keeps that subtraction from wrapping. At the last row only counts of 0
  // and 1 pass.
  if (count < 0 || index >= GLuint(kVpParameters) || GLuint(count) > kVpParameters - index) {
    return LayerError(GL_INVALID_VALUE);
  }
  // Every row is checked before the first is written, so an error leaves no partial update.
  for (GLsizei i = 0; i < count; ++i) {
    if (vp.track[(index + i) / 4].matrix != VP_TRACK_NONE) return LayerError(GL_INVALID_OPERATION);
  }
  for (GLsizei i = 0; i < count; ++i) SetParameter(int(index + i), v + 4 * i);
}

void APIENTRY layer_glGetProgramParameterfvNV(GLenum target, GLuint index, GLenum pname,
                                              GLfloat* params) {
  VertexProgramState& vp = Current();
  if (target != GL_VERTEX_PROGRAM_NV || pname != GL_PROGRAM_PARAMETER_NV) {
    return LayerError(GL_INVALID_ENUM);
  }
  if (index >= GLuint(kVpParameters)) return LayerError(GL_INVALID_VALUE);
  // Rows of a tracked group are computed at the time of the query, because vp.params does not
  // follow the matrix. Index 13 reads row 1 of group 3.
  const VpTrack& t = vp.track[index / 4];
  if (t.matrix == VP_TRACK_NONE) {
    std::memcpy(params, vp.params[index], 4 * sizeof(float));
    return;
  }
  float rows[4][4];
  VertexProgramTrackedRows(t, rows);
  std::memcpy(params, rows[index % 4], 4 * sizeof(float));
}

void APIENTRY layer_glTrackMatrixNV(GLenum target, GLuint address, GLenum matrix,
                                    GLenum transform) {
  // The new tracking is built in t, and vp.track changes only once matrix, transform and address
  // have all been accepted. The transform has to be valid even when matrix is GL_NONE.
  VertexProgramState& vp = Current();
  if (target != GL_VERTEX_PROGRAM_NV) return LayerError(GL_INVALID_ENUM);
  VpTrack t;
  if (matrix == GL_NONE) {
    t.matrix = VP_TRACK_NONE;
  } else if (matrix == GL_MODELVIEW) {
    t.matrix = VP_TRACK_MODELVIEW;
  } else if (matrix == GL_PROJECTION) {
    t.matrix = VP_TRACK_PROJECTION;
  } else if (matrix == GL_MODELVIEW_PROJECTION_NV) {
    t.matrix = VP_TRACK_MVP;
  } else if (matrix == GL_TEXTURE) {
    // GL_TEXTURE is resolved to the unit active now, so a later glActiveTexture does not move the
    // tracking. With GL_TEXTURE2 active it becomes VP_TRACK_TEXTURE0 + 2, which
    // glGetTrackMatrixivNV reports as GL_TEXTURE2.
    GLint unit = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    t.matrix = uint8_t(VP_TRACK_TEXTURE0 + (unit - GL_TEXTURE0));
  } else if (matrix >= GL_TEXTURE0 && matrix < GL_TEXTURE0 + GLenum(vp.textureUnits)) {
    t.matrix = uint8_t(VP_TRACK_TEXTURE0 + (matrix - GL_TEXTURE0));
  } else if (matrix >= GL_MATRIX0_NV && matrix <= GL_MATRIX7_NV) {
    t.matrix = uint8_t(VP_TRACK_PROGRAM0 + (matrix - GL_MATRIX0_NV));
  } else {
    return LayerError(GL_INVALID_ENUM);
  }
  switch (transform) {
    case GL_IDENTITY_NV: t.transform = VP_TRACK_IDENTITY; break;
    case GL_INVERSE_NV: t.transform = VP_TRACK_INVERSE; break;
    case GL_TRANSPOSE_NV: t.transform = VP_TRACK_TRANSPOSE; break;
    case GL_INVERSE_TRANSPOSE_NV: t.transform = VP_TRACK_INVERSE_TRANSPOSE; break;
    default: return LayerError(GL_INVALID_ENUM);
  }
  if (address % 4 != 0 || address >= GLuint(kVpParameters)) return LayerError(GL_INVALID_VALUE);
  int group = int(address / 4);
  VpTrack& current = vp.track[group];
  // Repeating the same tracking returns early and leaves trackVersion alone, so the next draw can
  // keep its translation.
  if (current == t) return;
  if (t.matrix == VP_TRACK_NONE) {
    // The rows keep the last tracked values.
    float rows[4][4];
    VertexProgramTrackedRows(current, rows);
    for (int i = 0; i < 4; ++i) SetParameter(group * 4 + i, rows[i]);
    t.transform = VP_TRACK_IDENTITY;
  }
  current = t;
  // Draws compare this number with the one they last used, which spares them comparing every
  // group.
  ++vp.trackVersion;
}

void APIENTRY layer_glGetTrackMatrixivNV(GLenum target, GLuint address, GLenum pname,
                                         GLint* params) {
  VertexProgramState& vp = Current();
  if (target != GL_VERTEX_PROGRAM_NV) return LayerError(GL_INVALID_ENUM);
  if (address % 4 != 0 || address >= GLuint(kVpParameters)) return LayerError(GL_INVALID_VALUE);
  const VpTrack& t = vp.track[address / 4];
  if (pname == GL_TRACK_MATRIX_NV) {
    // The last two tests rely on the codes' order: anything from VP_TRACK_PROGRAM0 up is a program
    // matrix, and what remains below it is a texture unit.
    if (t.matrix == VP_TRACK_NONE) *params = GL_NONE;
    else if (t.matrix == VP_TRACK_MODELVIEW) *params = GL_MODELVIEW;
    else if (t.matrix == VP_TRACK_PROJECTION) *params = GL_PROJECTION;
    else if (t.matrix == VP_TRACK_MVP) *params = GL_MODELVIEW_PROJECTION_NV;
    else if (t.matrix >= VP_TRACK_PROGRAM0) *params = GLint(GL_MATRIX0_NV + t.matrix - VP_TRACK_PROGRAM0);
    else *params = GLint(GL_TEXTURE0 + t.matrix - VP_TRACK_TEXTURE0);
  } else if (pname == GL_TRACK_MATRIX_TRANSFORM_NV) {
    // Indexed by the stored transform, so the order must match the VP_TRACK_ transform values; the
    // mask keeps the index inside the four entries.
    static const GLenum kTransform[] = {GL_IDENTITY_NV, GL_INVERSE_NV, GL_TRANSPOSE_NV,
                                        GL_INVERSE_TRANSPOSE_NV};
    *params = GLint(kTransform[t.transform & 3]);
  } else {
    LayerError(GL_INVALID_ENUM);
  }
}

// ---- Attributes

void APIENTRY layer_glVertexAttribPointerNV(GLuint index, GLint size, GLenum type, GLsizei stride,
                                            const void* pointer) {
  // Checks come before any driver call, so a refused call leaves the array as it was. The array is
  // only pointed here; its enable is the separate client state kept by VertexProgramClientState.
  if (index >= GLuint(kVpAttributes) || size < 1 || size > 4 || stride < 0) {
    return LayerError(GL_INVALID_VALUE);
  }
  if (type != GL_SHORT && type != GL_FLOAT && type != GL_DOUBLE && type != GL_UNSIGNED_BYTE) {
    return LayerError(GL_INVALID_ENUM);
  }
  if (type == GL_UNSIGNED_BYTE && size != 4) return LayerError(GL_INVALID_OPERATION);
  // Only unsigned bytes are converted to [0, 1], as NV specifies.
  PointVertexAttribute(index, size, type, type == GL_UNSIGNED_BYTE ? GL_TRUE : GL_FALSE, stride,
                       pointer);
}

void APIENTRY layer_glVertexAttrib4fNV(GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w) {
  VertexProgramState& vp = Current();
  if (index >= GLuint(kVpAttributes)) return LayerError(GL_INVALID_VALUE);
  // The aliased attributes are the conventional current values themselves; those with fewer
  // than four components keep all four in the generic current value as well.
  switch (index) {
    case 2: glNormal3f(x, y, z); break;
    case 3: glColor4f(x, y, z, w); return;
    case 4: glSecondaryColor3f(x, y, z); break;
    case 5: glFogCoordf(x); break;
    // Attributes from 8 up are texture coordinates as far as the driver has them: index 10 sets
    // those of GL_TEXTURE2. The rest, such as 1, 6 and 7, exist only as generic attributes.
    default:
      if (index >= 8 && int(index) - 8 < vp.textureCoordinates) {
        glMultiTexCoord4f(GL_TEXTURE0 + (index - 8), x, y, z, w);
      } else {
        glVertexAttrib4fARB(index, x, y, z, w);
      }
      return;
  }
  // Reached for 2, 4 and 5 only. The values are also remembered so that CurrentGenericAttributes
  // can tell whether a conventional call has replaced them since. Setting fog with (0.5, 0, 0, 1)
  // stores all four and sets bit 0x20, while glFogCoordf received just 0.5.
  glVertexAttrib4fARB(index, x, y, z, w);
  const float v[4] = {x, y, z, w};
  std::memcpy(vp.current[index], v, sizeof v);
  vp.currentGeneric = uint16_t(vp.currentGeneric | (1u << index));
}

void APIENTRY layer_glVertexAttrib4fvNV(GLuint index, const GLfloat* v) {
  layer_glVertexAttrib4fNV(index, v[0], v[1], v[2], v[3]);
}

// ---- Hooks

bool VertexProgramInit() {
  // Needs the context current, as it asks the driver for its limits. Both counts are capped at 8,
  // since attributes 8 to 15 leave room for eight texture coordinates.
  VertexProgramState& vp = Current();
  GLint coords = 0;
  glGetIntegerv(GL_MAX_TEXTURE_COORDS_ARB, &coords);
  vp.textureCoordinates = coords < 8 ? int(coords) : 8;
  GLint units = 0;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
  vp.textureUnits = units < 8 ? int(units) : 8;
  GLint env = 0;
  glGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_ENV_PARAMETERS_ARB, &env);
  // Row i of c[] lives in program.env row i, so a driver with fewer rows cannot hold them all and
  // the result is false.
  if (env < kVpParameters) {
    std::printf("Error: the driver has %d vertex program parameters, NV needs %d\n", int(env),
                kVpParameters);
    return false;
  }
  return true;
}

bool VertexProgramEnable(GLenum cap, bool enable) {
  VertexProgramState& vp = Current();
  // GL_VERTEX_PROGRAM_NV, its point-size and two-side enables are the ARB ones of the same
  // values, so the driver keeps them (and pushes and pops them). Color sum is followed only
  // so that the forcing of VertexProgramBeforeDraw gives way to the program's own choice.
  if (cap == GL_VERTEX_PROGRAM_NV) {
    // Noting the enable with the current pop count spares the next draw a driver query; a pop in
    // between makes the count differ and the note stale.
    vp.programEnabled = enable;
    vp.enableKnown = true;
    vp.enableKnownAtPop = LayerAttribPops();
  }
  // If the program disables color sum itself, the next draw with vertex programs on forces it
  // again. If it enables it, the flag stays false and turning vertex programs off leaves color sum
  // on.
  if (cap == GL_COLOR_SUM) vp.colorSumForced = false;
  return false;
}

bool VertexProgramIsEnabled(GLenum cap, GLboolean* enabled) {
  VertexProgramState& vp = Current();
  if (cap >= GL_VERTEX_ATTRIB_ARRAY0_NV && cap <= GL_VERTEX_ATTRIB_ARRAY15_NV) {
    *enabled = (vp.arrays >> (cap - GL_VERTEX_ATTRIB_ARRAY0_NV)) & 1 ? GL_TRUE : GL_FALSE;
    return true;
  }
  // A forced color sum is on in the driver although the program did not ask for it, so the query
  // reports it as off.
  if (cap == GL_COLOR_SUM && vp.colorSumForced) {
    *enabled = GL_FALSE;
    return true;
  }
  return false;
}

bool VertexProgramClientState(GLenum array, bool enable) {
  // Only the mask changes here, with bit 3 for GL_VERTEX_ATTRIB_ARRAY3_NV; the driver's arrays
  // follow at the next draw through ApplyArrays.
  VertexProgramState& vp = Current();
  if (array < GL_VERTEX_ATTRIB_ARRAY0_NV || array > GL_VERTEX_ATTRIB_ARRAY15_NV) return false;
  uint16_t bit = uint16_t(1u << (array - GL_VERTEX_ATTRIB_ARRAY0_NV));
  vp.arrays = enable ? uint16_t(vp.arrays | bit) : uint16_t(vp.arrays & ~bit);
  return true;
}

bool VertexProgramMatrixMode(GLenum mode) {
  // GL_MATRIXi_NV are the driver's program matrices GL_MATRIXi_ARB.
  if (mode < GL_MATRIX0_NV || mode > GL_MATRIX7_NV) return false;
  glMatrixMode(GL_MATRIX0_ARB + (mode - GL_MATRIX0_NV));
  return true;
}

bool VertexProgramGet(GLenum pname, double* values, int* count) {
  VertexProgramState& vp = Current();
  *count = 1;
  switch (pname) {
    case GL_PROGRAM_ERROR_POSITION_NV: values[0] = vp.errorPosition; return true;
    case GL_VERTEX_PROGRAM_BINDING_NV: values[0] = vp.bound; return true;
    case GL_MAX_TRACK_MATRICES_NV: values[0] = 8; return true;
    // Undoes the mapping of VertexProgramMatrixMode, so a program that chose GL_MATRIX3_NV reads
    // that value back. For any other mode the result is false and values is not written.
    case GL_MATRIX_MODE: {
      GLint mode = 0;
      glGetIntegerv(GL_MATRIX_MODE, &mode);
      if (mode < GLint(GL_MATRIX0_ARB) || mode > GLint(GL_MATRIX7_ARB)) return false;
      values[0] = GL_MATRIX0_NV + (mode - GL_MATRIX0_ARB);
      return true;
    }
    default:
      if (pname >= GL_VERTEX_ATTRIB_ARRAY0_NV && pname <= GL_VERTEX_ATTRIB_ARRAY15_NV) {
        values[0] = (vp.arrays >> (pname - GL_VERTEX_ATTRIB_ARRAY0_NV)) & 1;
        return true;
      }
      return false;
  }
}

void VertexProgramBeforeDraw() {
  // Brings the driver in line with the recorded NV state: enable, color sum, arrays, then the
  // translated program and its tracked rows. It has to run before each draw, since binding, array
  // and tracking calls mostly just record what they are given.
  VertexProgramState& vp = Current();
  // The driver holds the enable, so glPushAttrib / glPopAttrib restore it too: after a pop it
  // is asked again.
  if (!vp.enableKnown || vp.enableKnownAtPop != LayerAttribPops()) {
    vp.programEnabled = glIsEnabled(GL_VERTEX_PROGRAM_ARB);
    vp.enableKnown = true;
    vp.enableKnownAtPop = LayerAttribPops();
  }
  // With programs off, the arrays and the color sum set on behalf of NV are withdrawn, so
  // fixed-function drawing sees the program's own state. lastProgram stays, as the driver's
  // binding is not touched.
  if (!vp.programEnabled) {
    if (vp.appliedArrays) ApplyArrays(0);
    if (vp.colorSumForced) {
      glDisable(GL_COLOR_SUM);
      vp.colorSumForced = false;
    }
    return;
  }
  // NV adds the secondary colour whenever vertex program mode is on; ARB only with color sum.
  if (!vp.colorSumForced && !glIsEnabled(GL_COLOR_SUM)) {
    glEnable(GL_COLOR_SUM);
    vp.colorSumForced = true;
  }
  // NV attribute arrays count only in vertex program mode.
  if (vp.appliedArrays != vp.arrays) ApplyArrays(vp.arrays);
  ProgramObject* p = vp.boundObject;
  if (!p) {
    // A nonexistent program: the driver fails the draw with GL_INVALID_OPERATION, like NV.
    if (vp.lastProgram) glBindProgramARB(GL_VERTEX_PROGRAM_ARB, 0);
    vp.lastProgram = nullptr;
    return;
  }
  // The mask of aliased attributes this draw must read from generic inputs: those the program
  // reads that have an NV array enabled, plus those whose current value was set through
  // glVertexAttrib4fNV. Attributes with an NV array are left out of the second test, because the
  // array decides them.
  uint16_t generic = uint16_t(vp.arrays & p->code.attributesRead & kVpAliasedAttributes);
  if (vp.currentGeneric) {
    generic = uint16_t(generic | CurrentGenericAttributes(p->code.attributesRead & ~vp.arrays));
  }
  // When program, generation, generic mask and tracking all match the last draw, the right
  // translation is already bound, and neither the key is built nor the variants searched.
  if (p == vp.lastProgram && p->generation == vp.lastGeneration && generic == vp.lastGeneric &&
      vp.trackVersion == vp.lastTrackVersion) {
    // The driver does not keep copies of tracked rows current; the matrices may have moved.
    if (vp.lastCopies) UploadTrackedCopies(vp.lastCopies);
    return;
  }
  const Variant& v = VariantFor(*p, generic);
  // Needed even after VariantFor, which binds only when it compiles a new translation. One the
  // driver rejected binds 0.
  glBindProgramARB(GL_VERTEX_PROGRAM_ARB, v.arbProgram);
  vp.lastProgram = p;
  vp.lastGeneration = p->generation;
  vp.lastGeneric = generic;
  vp.lastTrackVersion = vp.trackVersion;
  // Kept so that the shortcut above can refresh the same groups on later draws without looking up
  // the variant.
  vp.lastCopies = v.copies;
  if (v.copies) UploadTrackedCopies(v.copies);
}

// Matches the exact, case-sensitive name against the table and gives null for a name that is not
// in it.
void* VertexProgramProcAddress(const char* name) {
  for (const EntryPoint& e : kEntryPoints) {
    if (std::strcmp(e.name, name) == 0) return e.function;
  }
  return nullptr;
}
