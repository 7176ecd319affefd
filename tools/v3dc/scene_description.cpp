/*
 * Builds a V3dDocument and its write options from a parsed JSON scene. DescriptionToDocument calls
 * ReadDescription, which takes the scene settings first, then meshes and materials, then cameras,
 * lights and objects. That order matters: object keys name meshes and materials, and the names
 * resolve through two maps in the Context that the readers share. A reader that fails puts its
 * message into the caller's error string and returns false, and its callers hand that straight up,
 * so a failed run can leave the document partly filled.
 */
#include "tools/v3dc/scene_description.h"

#include <cmath>
#include <initializer_list>
#include <map>

using nlohmann::json;

namespace {

using Vec3 = std::array<float, 3>;

// State shared by the readers of one description. The two references point at the caller's
// strings, so a Context must not outlive the call. The maps go from a name to a position in
// doc.meshes or doc.materials, which stays valid because those lists only grow here.
struct Context {
  const std::string& baseDirectory;
  std::string& error;
  std::map<std::string, int32_t> meshIndex;
  std::map<std::string, int32_t> materialIndex;
};

// Always returns false, so a reader can report and leave in one statement: return Fail(c, ...).
bool Fail(Context& c, const std::string& message) {
  c.error = message;
  return false;
}

// Unknown fields are errors, so that a misspelt name cannot pass unnoticed.
bool OnlyFields(const json& j, std::initializer_list<const char*> fields, Context& c, const std::string& where) {
  // This test has to come first, because it.key() throws when the value iterated is not an object.
  if (!j.is_object()) return Fail(c, where + " must be an object");
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool known = false;
    for (const char* f : fields) known = known || it.key() == f;
    if (!known) return Fail(c, where + ": unknown field \"" + it.key() + "\"");
  }
  return true;
}

// A missing field counts as success and leaves out untouched, so the value the caller put there
// beforehand serves as the default. The early return also keeps the lookup below from asking a
// const object for a key it lacks.
bool ReadVec3(const json& j, const char* field, Vec3& out, Context& c, const std::string& where) {
  if (!j.contains(field)) return true;
  const json& v = j[field];
  if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
    return Fail(c, where + ": \"" + field + "\" must be an array of 3 numbers");
  for (int i = 0; i < 3; ++i) out[i] = v[i].get<float>();
  return true;
}

// Reads the moment of a key. "ticks" wins when both fields are given, and it must be an integer;
// otherwise "time" in seconds is converted at 4800 ticks per second.
bool ReadTicks(const json& j, int32_t& ticks, Context& c, const std::string& where) {
  if (j.contains("ticks")) {
    if (!j["ticks"].is_number_integer()) return Fail(c, where + ": \"ticks\" must be an integer");
    ticks = j["ticks"].get<int32_t>();
    return true;
  }
  if (!j.contains("time") || !j["time"].is_number())
    return Fail(c, where + ": a key needs \"time\" (seconds) or \"ticks\"");
  // Rounds to the nearest tick instead of cutting off: 1.2345 s gives 5925.6, which becomes tick
  // 5926.
  ticks = int32_t(std::lround(j["time"].get<double>() * 4800.0));
  return true;
}

// A vector of length 0 comes back unchanged, which avoids a division by zero and the NaNs it would
// spread. The squares are summed in double, so large components do not overflow as they could in
// float.
Vec3 Normalised(Vec3 v) {
  double l = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
  if (l == 0) return v;
  return {float(v[0] / l), float(v[1] / l), float(v[2] / l)};
}

// The order of the arguments sets the sign: Cross of (0, 1, 0) and (0, 0, 1) is (1, 0, 0), and
// swapping them gives (-1, 0, 0). ReadTransform relies on this for its right-handed axes.
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// position, rotation (quaternion x, y, z, w), scale; or for cameras a target and an up vector
// (the camera looks along its -z axis, as GL views do).
bool ReadTransform(const json& j, V3dTransform& t, Context& c, const std::string& where) {
  // These defaults stand for absent fields, so a key without any pose field yields the identity
  // transform at the origin.
  Vec3 position = {0, 0, 0}, scale = {1, 1, 1};
  if (!ReadVec3(j, "position", position, c, where) || !ReadVec3(j, "scale", scale, c, where)) return false;
  t.translation = position;
  // A target takes precedence: when it is present, a "rotation" beside it is not read.
  if (j.contains("target")) {
    Vec3 target, up = {0, 1, 0};
    if (!ReadVec3(j, "target", target, c, where) || !ReadVec3(j, "up", up, c, where)) return false;
    // The camera looks along -z, so its z axis points from the target back to the camera. With
    // position (0, 0, 5), target (0, 0, 0) and the default up, back is (0, 0, 1), right is (1, 0,
    // 0) and up2 is (0, 1, 0), which is the identity rotation.
    Vec3 back = Normalised({position[0] - target[0], position[1] - target[1], position[2] - target[2]});
    Vec3 right = Normalised(Cross(up, back));
    // Recomputed because the given up vector need not be perpendicular to the view direction. The
    // cross product of two perpendicular unit vectors already has length 1, so it needs no further
    // scaling.
    Vec3 up2 = Cross(back, right);
    // The three axes become the columns of the matrix, so row r collects component r of each axis.
    for (int r = 0; r < 3; ++r) t.rows[r] = {right[r], up2[r], back[r]};
  } else {
    float x = 0, y = 0, z = 0, w = 1;
    if (j.contains("rotation")) {
      const json& q = j["rotation"];
      if (!q.is_array() || q.size() != 4) return Fail(c, where + ": \"rotation\" must be a quaternion [x, y, z, w]");
      x = q[0].get<float>(), y = q[1].get<float>(), z = q[2].get<float>(), w = q[3].get<float>();
      // The matrix below is a pure rotation only for a unit quaternion, so any other length is
      // divided out first. For example, [0, 0, 1, 1] becomes z = w = 0.7071, and the first two
      // rows come out as (0, -1, 0) and (1, 0, 0): a quarter turn that takes x to y.
      double l = std::sqrt(double(x) * x + double(y) * y + double(z) * z + double(w) * w);
      if (l == 0) return Fail(c, where + ": \"rotation\" has length 0");
      x = float(x / l), y = float(y / l), z = float(z / l), w = float(w / l);
    }
    t.rows[0] = {1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)};
    t.rows[1] = {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)};
    t.rows[2] = {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)};
  }
  // Scale acts in the object's own space, before the rotation: it scales the columns.
  for (auto& row : t.rows)
    for (int k = 0; k < 3; ++k) row[k] *= scale[k];
  return true;
}

// Appends to out without clearing it, so callers pass an empty vector. After a failure out may
// hold the numbers before the bad one.
bool ReadFloats(const json& j, std::vector<float>& out, Context& c, const std::string& where) {
  if (!j.is_array()) return Fail(c, where + " must be an array of numbers");
  for (const json& v : j) {
    if (!v.is_number()) return Fail(c, where + " must be an array of numbers");
    out.push_back(v.get<float>());
  }
  return true;
}

// Fills a mesh in one of two ways. With "import" the model file supplies everything and the
// function returns early, without looking at inline arrays. Otherwise the arrays are read and
// checked here, and "scale" has no effect, as it is applied to imports alone.
bool ReadMesh(const json& j, V3dMesh& mesh, Context& c, const std::string& where) {
  if (!OnlyFields(j, {"import", "mesh", "scale", "positions", "normals", "uvs", "faces"}, c, where)) return false;
  if (j.contains("import")) {
    if (!j["import"].is_string()) return Fail(c, where + ": \"import\" must be a file name");
    std::string path = j["import"].get<std::string>();
    // Only a relative path is joined to the base directory. A path with a leading '/' stays as it
    // is, and with no base directory a relative path is left for the working directory to resolve.
    if (!path.empty() && path[0] != '/' && !c.baseDirectory.empty()) path = c.baseDirectory + "/" + path;
    // The "mesh" field picks the mesh by its JSON type: a string is a name, an integer is an
    // index. When it is absent, index 0 is asked for.
    std::string name = j.contains("mesh") && j["mesh"].is_string() ? j["mesh"].get<std::string>() : "";
    int index = j.contains("mesh") && j["mesh"].is_number_integer() ? j["mesh"].get<int>() : 0;
    float scale = j.value("scale", 1.0f);
    // ImportMesh writes its own message into c.error. The longer text is put together before Fail
    // assigns it, so reading and replacing the same string here works.
    if (!ImportMesh(path, name, index, scale, mesh, c.error)) return Fail(c, where + ": " + c.error);
    return true;
  }
  if (!j.contains("positions") || !j.contains("faces"))
    return Fail(c, where + ": a mesh needs \"positions\" and \"faces\" (or \"import\")");
  if (!ReadFloats(j["positions"], mesh.positions, c, where + " positions")) return false;
  // VertexCount divides by 3 and drops the remainder, so the length is checked before n is taken
  // from it. The later checks on normals, uvs and faces build on n.
  if (mesh.positions.size() % 3) return Fail(c, where + ": positions must come in threes");
  int32_t n = mesh.VertexCount();
  for (const json& f : j["faces"]) {
    if (!f.is_number_integer()) return Fail(c, where + ": faces must be vertex indices");
    mesh.faces.push_back(f.get<int32_t>());
  }
  if (mesh.faces.size() % 3) return Fail(c, where + ": faces must come in threes");
  if (j.contains("normals")) {
    if (!ReadFloats(j["normals"], mesh.normals, c, where + " normals")) return false;
    if (mesh.normals.size() != mesh.positions.size()) return Fail(c, where + ": one normal per vertex");
  }
  if (j.contains("uvs")) {
    // Channels arrive as separate flat lists of u, v, u, v and so on, while the mesh stores the
    // pairs of one vertex side by side. They are read into temporary lists first and woven
    // together below.
    const json& channels = j["uvs"];
    if (!channels.is_array() || channels.size() > 3) return Fail(c, where + ": \"uvs\" holds up to 3 channels");
    mesh.channelCount = int32_t(channels.size());
    std::vector<std::vector<float>> uv(channels.size());
    for (size_t k = 0; k < channels.size(); ++k) {
      if (!ReadFloats(channels[k], uv[k], c, where + " uvs")) return false;
      if (uv[k].size() != size_t(n) * 2) return Fail(c, where + ": each uv channel holds one (u, v) per vertex");
    }
    // Vertex i, channel k starts at (i * channels + k) * 2. With 2 channels, the pair for vertex
    // 3, channel 1 lands at elements 14 and 15.
    mesh.texCoords.resize(size_t(n) * 2 * uv.size());
    for (int32_t i = 0; i < n; ++i)
      for (size_t k = 0; k < uv.size(); ++k) {
        mesh.texCoords[(size_t(i) * uv.size() + k) * 2] = uv[k][2 * i];
        mesh.texCoords[(size_t(i) * uv.size() + k) * 2 + 1] = uv[k][2 * i + 1];
      }
  }
  // This check has to run before ComputeNormals, which uses the face indices to address positions
  // without testing them.
  for (int32_t index : mesh.faces)
    if (index < 0 || index >= n) return Fail(c, where + ": a face names a vertex the mesh does not have");
  if (mesh.normals.empty()) ComputeNormals(mesh);
  return true;
}

// Turns a reference in an object key into an index into doc.meshes. A name is looked up among the
// entries of "meshes". An inline mesh object is appended to the document and gets the next free
// index, but it is not entered in c.meshIndex, so no other key can refer to it by name.
bool ReadMeshReference(const json& j, int32_t& index, V3dDocument& doc, Context& c, const std::string& where) {
  if (j.is_string()) {
    auto it = c.meshIndex.find(j.get<std::string>());
    if (it == c.meshIndex.end()) return Fail(c, where + ": no mesh named \"" + j.get<std::string>() + "\"");
    index = it->second;
    return true;
  }
  if (j.is_object()) {
    V3dMesh mesh;
    if (!ReadMesh(j, mesh, c, where)) return false;
    doc.meshes.push_back(std::move(mesh));
    index = int32_t(doc.meshes.size() - 1);
    return true;
  }
  return Fail(c, where + ": a mesh is a name from \"meshes\" or a mesh object");
}

// The position of a name here is its index in V3dMaterial's maps and present arrays, so the order
// must match theirs. The writer also emits the flags and map records in that order.
const char* const kMapNames[7] = {"base", "detail", "env", "bump", "light", "specularity", "opacity"};

bool ReadMaterial(const json& j, V3dMaterial& m, Context& c, const std::string& where) {
  if (!OnlyFields(j, {"name", "displayName", "diffuse", "ambient", "specular", "specularLevel", "glossiness",
                      "opacity", "selfIllumination", "glassLevel", "twoSided", "maps"},
                  c, where))
    return false;
  m.name = j.value("name", std::string());
  m.displayName = j.value("displayName", m.name);
  Vec3 diffuse = m.diffuse, ambient = m.ambient, specular = m.specular;
  if (!ReadVec3(j, "diffuse", diffuse, c, where) || !ReadVec3(j, "ambient", ambient, c, where) ||
      !ReadVec3(j, "specular", specular, c, where))
    return false;
  m.diffuse = diffuse, m.ambient = ambient, m.specular = specular;
  // value() returns the default for a missing field but throws for one of the wrong type;
  // DescriptionToDocument catches that and turns it into an ordinary error.
  m.specularLevel = j.value("specularLevel", 0.0f);
  m.glossiness = j.value("glossiness", 0.0f);
  m.opacity = j.value("opacity", 1.0f);
  m.selfIllumination = j.value("selfIllumination", 0.0f);
  m.glassLevel = j.value("glassLevel", 0.0f);
  m.twoSided = j.value("twoSided", false);
  if (!j.contains("maps")) return true;
  const json& maps = j["maps"];
  if (!maps.is_object()) return Fail(c, where + ": \"maps\" must be an object");
  for (auto it = maps.begin(); it != maps.end(); ++it) {
    int index = -1;
    for (int i = 0; i < 7; ++i)
      if (it.key() == kMapNames[i]) index = i;
    if (index < 0) return Fail(c, where + ": unknown map \"" + it.key() + "\"");
    const json& map = it.value();
    V3dMap& out = m.maps[index];
    // A bare string is shorthand for a map with just a path; channel, cube and transform keep the
    // defaults of V3dMap.
    if (map.is_string()) {
      out.path = map.get<std::string>();
    } else {
      if (!OnlyFields(map, {"path", "channel", "cube", "transform"}, c, where + " map " + it.key())) return false;
      if (!map.contains("path") || !map["path"].is_string()) return Fail(c, where + ": a map needs a \"path\"");
      out.path = map["path"].get<std::string>();
      out.channel = map.value("channel", 0u);
      out.cube = map.value("cube", false);
      if (map.contains("transform")) {
        std::vector<float> t;
        if (!ReadFloats(map["transform"], t, c, where + " map transform")) return false;
        // The copy below writes as many values as t holds into an array of exactly 12, so a longer
        // list would run past its end and a shorter one would leave a mixed transform.
        if (t.size() != 12) return Fail(c, where + ": a map transform is 12 numbers (4 rows of 3)");
        std::copy(t.begin(), t.end(), out.transform.begin());
      }
    }
    // The file gives a map path 256 bytes including a closing zero, so 255 characters is the
    // longest that survives whole.
    if (out.path.size() > 255) return Fail(c, where + ": a map path is longer than 255 characters");
    m.present[index] = true;
  }
  return true;
}

// Only checks that "keys" is there and not empty. The callers loop over it themselves and depend
// on this check having passed.
bool ReadKeys(const json& track, Context& c, const std::string& where) {
  if (!track.contains("keys") || !track["keys"].is_array() || track["keys"].empty())
    return Fail(c, where + ": needs a non-empty \"keys\" array");
  return true;
}

bool ReadCamera(const json& j, V3dTrack<V3dCameraKey>& camera, Context& c, const std::string& where) {
  if (!OnlyFields(j, {"name", "keys"}, c, where)) return false;
  camera.name = j.value("name", std::string("camera"));
  if (!ReadKeys(j, c, where)) return false;
  for (const json& k : j["keys"]) {
    if (!OnlyFields(k, {"time", "ticks", "step", "position", "rotation", "target", "up", "fov", "loop"}, c, where + " key"))
      return false;
    V3dCameraKey key;
    if (!ReadTicks(k, key.ticks, c, where)) return false;
    // A step key keeps just its tick and kind. Pose fields beside "step" are accepted but not
    // read, and the writer gives such a key no payload.
    if (k.value("step", false)) {
      key.kind = kKeyStep;
    } else {
      if (!ReadTransform(k, key.pose, c, where)) return false;
      key.fieldOfView = k.value("fov", 1.0f);
      // The presence of "loop" makes this a looped pose, even when it is null: null stores -1 for
      // both ends, while [1.5, 2] stores ticks 7200 and 9600. Without the field the key stays a
      // plain pose, and the writer leaves the two loop values out.
      if (k.contains("loop")) {
        const json& loop = k["loop"];
        if (loop.is_null()) {
          key.loopStart = key.loopEnd = -1;
        } else {
          if (!loop.is_array() || loop.size() != 2) return Fail(c, where + ": \"loop\" is [start, end] in seconds");
          key.loopStart = int32_t(std::lround(loop[0].get<double>() * 4800.0));
          key.loopEnd = int32_t(std::lround(loop[1].get<double>() * 4800.0));
        }
        key.kind = kKeyLoopedPose;
      }
    }
    camera.keys.push_back(key);
  }
  return true;
}

bool ReadLight(const json& j, V3dTrack<V3dLightKey>& light, Context& c, const std::string& where) {
  if (!OnlyFields(j, {"name", "keys"}, c, where)) return false;
  light.name = j.value("name", std::string("light"));
  if (!ReadKeys(j, c, where)) return false;
  for (const json& k : j["keys"]) {
    if (!OnlyFields(k, {"time", "ticks", "step", "position", "colour", "range"}, c, where + " key")) return false;
    V3dLightKey key;
    if (!ReadTicks(k, key.ticks, c, where)) return false;
    if (k.value("step", false)) {
      key.kind = kKeyStep;
    } else if (!ReadVec3(k, "position", key.position, c, where) || !ReadVec3(k, "colour", key.colour, c, where)) {
      return false;
    }
    // Read for step keys too, where it has no effect on the file because the writer stores no
    // values for them.
    key.range = k.value("range", 0.0f);
    light.keys.push_back(key);
  }
  return true;
}

// Needs the document as well as the track, because a key may define its mesh inline and
// ReadMeshReference then adds that mesh to doc.meshes.
bool ReadObject(const json& j, V3dTrack<V3dObjectKey>& object, V3dDocument& doc, Context& c,
                const std::string& where) {
  if (!OnlyFields(j, {"name", "keys"}, c, where)) return false;
  object.name = j.value("name", std::string("object"));
  if (!ReadKeys(j, c, where)) return false;
  for (const json& k : j["keys"]) {
    if (!OnlyFields(k, {"time", "ticks", "step", "position", "rotation", "scale", "visible", "topology", "vertices"},
                    c, where + " key"))
      return false;
    V3dObjectKey key;
    if (!ReadTicks(k, key.ticks, c, where)) return false;
    if (k.value("step", false)) {
      key.kind = kKeyStep;
      object.keys.push_back(key);
      continue;
    }
    if (!ReadTransform(k, key.transform, c, where)) return false;
    key.visible = k.value("visible", true);
    // A key has one kind, and "topology" is tested first: when both fields are present, "vertices"
    // is not read. A key with neither moves the object and keeps the plain pose kind.
    if (k.contains("topology")) {
      const json& t = k["topology"];
      if (!OnlyFields(t, {"mesh", "material", "flipNormals"}, c, where + " topology")) return false;
      if (!t.contains("mesh")) return Fail(c, where + ": \"topology\" needs a \"mesh\"");
      if (!ReadMeshReference(t["mesh"], key.mesh, doc, c, where)) return false;
      key.kind = kKeyTopology;
      key.flipNormals = t.value("flipNormals", false);
      if (t.contains("material")) {
        const json& m = t["material"];
        // A number is stored without comparing it to the material list, since an index at or
        // beyond the count is a valid way to say no material. A name, in contrast, must be found.
        if (m.is_number_integer()) {
          key.materialIndex = m.get<uint16_t>();
        } else if (m.is_string()) {
          auto it = c.materialIndex.find(m.get<std::string>());
          if (it == c.materialIndex.end()) return Fail(c, where + ": no material named \"" + m.get<std::string>() + "\"");
          key.materialIndex = uint16_t(it->second);
        } else {
          return Fail(c, where + ": \"material\" is a name or an index");
        }
      }
    } else if (k.contains("vertices")) {
      if (!ReadMeshReference(k["vertices"], key.mesh, doc, c, where)) return false;
      key.kind = kKeyVertices;
    }
    object.keys.push_back(key);
  }
  return true;
}

}  // namespace

// Precondition: every face index lies within the vertices, as nothing here tests it. Sums are kept
// in double and normalised once at the end.
void ComputeNormals(V3dMesh& mesh) {
  int32_t n = mesh.VertexCount();
  std::vector<double> sum(size_t(n) * 3, 0.0);
  for (int32_t f = 0; f < mesh.FaceCount(); ++f) {
    const float* p[3];
    for (int k = 0; k < 3; ++k) p[k] = &mesh.positions[3 * size_t(mesh.faces[3 * f + k])];
    double e1[3], e2[3];
    for (int i = 0; i < 3; ++i) e1[i] = p[1][i] - p[0][i], e2[i] = p[2][i] - p[0][i];
    // The cross product is left at its full length, twice the area of the triangle, so larger
    // faces pull a shared normal further. The corners (0, 0, 0), (1, 0, 0), (0, 1, 0) give (0, 0,
    // 1): the normal points to the side from which the corners run counter-clockwise.
    double normal[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                        e1[0] * e2[1] - e1[1] * e2[0]};
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < 3; ++i) sum[3 * size_t(mesh.faces[3 * f + k]) + i] += normal[i];
  }
  mesh.normals.assign(size_t(n) * 3, 0.0f);
  for (int32_t v = 0; v < n; ++v) {
    double* s = &sum[3 * size_t(v)];
    double l = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    // A vertex that no face uses, or whose face normals cancel out, gets (0, 0, 1), so the result
    // still has length 1.
    for (int i = 0; i < 3; ++i) mesh.normals[3 * size_t(v) + i] = l > 0 ? float(s[i] / l) : (i == 2 ? 1.0f : 0.0f);
  }
}

namespace {

bool ReadDescription(const json& d, const std::string& baseDirectory, V3dDocument& doc,
                     V3dWriteOptions& options, std::string& error) {
  Context c{baseDirectory, error, {}, {}};
  if (!OnlyFields(d, {"start", "end", "startTicks", "endTicks", "background", "ambient", "environmentMap",
                      "encoding", "positionBits", "uvBits", "meshes", "materials", "cameras", "lights", "objects"},
                  c, "the description"))
    return false;
  // The integer field wins over the one in seconds, as with keys. Unlike ReadTicks, this tests no
  // types and leaves a wrong one to the JSON library's exception.
  auto ticks = [](const json& j, const char* seconds, const char* ticksField, int32_t fallback) {
    if (j.contains(ticksField)) return j[ticksField].get<int32_t>();
    if (j.contains(seconds)) return int32_t(std::lround(j[seconds].get<double>() * 4800.0));
    return fallback;
  };
  doc.startTicks = ticks(d, "start", "startTicks", 0);
  // The default end of 48000 ticks is 10 seconds.
  doc.endTicks = ticks(d, "end", "endTicks", 48000);
  if (!ReadVec3(d, "background", doc.background, c, "scene") || !ReadVec3(d, "ambient", doc.ambient, c, "scene"))
    return false;
  doc.environmentMap = d.value("environmentMap", std::string());
  if (doc.environmentMap.size() > 259) return Fail(c, "the environment map name is longer than 259 characters");
  // Absent fields keep what the caller already set in options. The encoding number itself is
  // checked later, by WriteV3d.
  options.vertexEncoding = d.value("encoding", options.vertexEncoding);
  options.positionBits = d.value("positionBits", options.positionBits);
  options.texCoordBits = d.value("uvBits", options.texCoordBits);
  if (options.positionBits < 1 || options.positionBits > 32 || options.texCoordBits < 1 || options.texCoordBits > 32)
    return Fail(c, "\"positionBits\" and \"uvBits\" lie in 1 ... 32");

  if (d.contains("meshes")) {
    if (!d["meshes"].is_object()) return Fail(c, "\"meshes\" must map names to meshes");
    // The JSON library keeps object members sorted by key, so mesh indices follow the alphabetical
    // order of the names, not their order in the text.
    for (auto it = d["meshes"].begin(); it != d["meshes"].end(); ++it) {
      V3dMesh mesh;
      if (!ReadMesh(it.value(), mesh, c, "mesh \"" + it.key() + "\"")) return false;
      c.meshIndex[it.key()] = int32_t(doc.meshes.size());
      doc.meshes.push_back(std::move(mesh));
    }
  }
  for (const json& m : d.value("materials", json::array())) {
    V3dMaterial material;
    if (!ReadMaterial(m, material, c, "material " + std::to_string(doc.materials.size()))) return false;
    // The size before push_back is the index this material is about to get. If a name occurs
    // twice, the later material takes it over, while the earlier one can still be reached by its
    // index.
    c.materialIndex[material.name] = int32_t(doc.materials.size());
    doc.materials.push_back(std::move(material));
  }
  for (const json& j : d.value("cameras", json::array())) {
    V3dTrack<V3dCameraKey> camera;
    if (!ReadCamera(j, camera, c, "camera " + std::to_string(doc.cameras.size()))) return false;
    doc.cameras.push_back(std::move(camera));
  }
  for (const json& j : d.value("lights", json::array())) {
    V3dTrack<V3dLightKey> light;
    if (!ReadLight(j, light, c, "light " + std::to_string(doc.lights.size()))) return false;
    doc.lights.push_back(std::move(light));
  }
  // Objects come last because their keys look up names in both maps, which must be complete by
  // now.
  for (const json& j : d.value("objects", json::array())) {
    V3dTrack<V3dObjectKey> object;
    if (!ReadObject(j, object, doc, c, "object \"" + j.value("name", std::string()) + "\"")) return false;
    doc.objects.push_back(std::move(object));
  }
  return true;
}

}  // namespace

bool DescriptionToDocument(const json& d, const std::string& baseDirectory, V3dDocument& doc,
                           V3dWriteOptions& options, std::string& error) {
  // The reads above check the shapes that matter; a value of the wrong type anywhere else
  // makes the JSON library throw, which ends here as an ordinary error.
  try {
    return ReadDescription(d, baseDirectory, doc, options, error);
  } catch (const json::exception& e) {
    error = std::string("the description has a value of the wrong type: ") + e.what();
    return false;
  }
}
