/*
 * Reads model files through assimp and converts them, either one mesh alone or a whole scene with
 * materials, objects, cameras and lights. Animation is not carried over key by key: the scene's
 * first animation is sampled at a fixed list of times, and each object, camera and light gets one
 * key per time, taken from its node's global matrix. The importer owns the assimp scene and frees
 * it on return, so results are copied into the caller's structures. Both entry points report
 * failure by setting the error text and returning false.
 */
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>

#include "tools/v3dc/scene_description.h"

namespace {

// Splitting by primitive type leaves points and lines in meshes of their own, which lets the scene
// import skip them by mesh type. Joining vertices gives faces shared indices, and normals are
// generated only where the file has none.
constexpr unsigned kImportSteps = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices |
                                  aiProcess_GenSmoothNormals | aiProcess_SortByPType;

void ConvertMesh(const aiMesh& in, float scale, V3dMesh& mesh) {
  mesh = V3dMesh();
  // Counting stops at the first missing channel or at three, so the stored channels are
  // consecutive and each vertex adds exactly one u, v pair per channel.
  int channels = 0;
  while (channels < 3 && in.HasTextureCoords(unsigned(channels))) ++channels;
  mesh.channelCount = channels;
  for (unsigned i = 0; i < in.mNumVertices; ++i) {
    const aiVector3D& p = in.mVertices[i];
    mesh.positions.insert(mesh.positions.end(), {p.x * scale, p.y * scale, p.z * scale});
    // Point and line meshes can come without normals; a fixed one keeps the normal array as long
    // as the position array.
    aiVector3D n = in.HasNormals() ? in.mNormals[i] : aiVector3D(0, 0, 1);
    mesh.normals.insert(mesh.normals.end(), {n.x, n.y, n.z});
    for (int c = 0; c < channels; ++c) {
      const aiVector3D& t = in.mTextureCoords[c][i];
      mesh.texCoords.insert(mesh.texCoords.end(), {t.x, t.y});
    }
  }
  for (unsigned f = 0; f < in.mNumFaces; ++f) {
    const aiFace& face = in.mFaces[f];
    if (face.mNumIndices != 3) continue;
    for (int k = 0; k < 3; ++k) mesh.faces.push_back(int32_t(face.mIndices[k]));
  }
}

aiVector3D Lerp(const aiVector3D& a, const aiVector3D& b, float f) { return a + (b - a) * f; }

// Value of one key track at a time in ticks. Keys must be in ascending order. Times outside the
// track hold the first or last value, and a track without keys gives the fallback. With keys at 0
// and 10, tick 4 mixes them with f = 0.4.
template <typename Key, typename Value, typename Mix>
Value Sample(const Key* keys, unsigned count, double ticks, Value fallback, Mix mix) {
  if (count == 0) return fallback;
  if (ticks <= keys[0].mTime) return keys[0].mValue;
  for (unsigned i = 0; i + 1 < count; ++i)
    if (ticks < keys[i + 1].mTime) {
      double span = keys[i + 1].mTime - keys[i].mTime;
      float f = span > 0 ? float((ticks - keys[i].mTime) / span) : 0.0f;
      return mix(keys[i].mValue, keys[i + 1].mValue, f);
    }
  return keys[count - 1].mValue;
}

// Evaluates node matrices at a time in seconds. It keeps pointers into the assimp scene, so the
// importer must outlive it.
class SceneSampler {
 public:
  explicit SceneSampler(const aiScene& scene) {
    if (scene.mNumAnimations > 0) {
      animation_ = scene.mAnimations[0];
      for (unsigned c = 0; c < animation_->mNumChannels; ++c)
        channels_[animation_->mChannels[c]->mNodeName.C_Str()] = animation_->mChannels[c];
    }
  }

  double Duration() const {
    if (!animation_) return 0;
    // assimp leaves the rate at 0 when the file gives none. The fallback of 25 must match the one
    // in Local, or the sampled times would not span the animation.
    double tps = animation_->mTicksPerSecond > 0 ? animation_->mTicksPerSecond : 25.0;
    return animation_->mDuration / tps;
  }

  // Walks from the node up to the root, putting each parent's matrix on the left, so a point
  // passes through the node's own transform first and the root's last.
  aiMatrix4x4 Global(const aiNode* node, double seconds) const {
    aiMatrix4x4 m = Local(node, seconds);
    for (const aiNode* p = node->mParent; p; p = p->mParent) m = Local(p, seconds) * m;
    return m;
  }

 private:
  aiMatrix4x4 Local(const aiNode* node, double seconds) const {
    auto it = channels_.find(node->mName.C_Str());
    if (it == channels_.end()) return node->mTransformation;
    const aiNodeAnim* a = it->second;
    double tps = animation_->mTicksPerSecond > 0 ? animation_->mTicksPerSecond : 25.0;
    double ticks = seconds * tps;
    aiVector3D scaling, position;
    aiQuaternion rotation;
    // The node's static transform is split up to serve as the fallback: a channel that has only
    // rotation keys keeps the node's own position and scaling.
    node->mTransformation.Decompose(scaling, rotation, position);
    position = Sample(a->mPositionKeys, a->mNumPositionKeys, ticks, position, Lerp);
    scaling = Sample(a->mScalingKeys, a->mNumScalingKeys, ticks, scaling, Lerp);
    rotation = Sample(a->mRotationKeys, a->mNumRotationKeys, ticks, rotation,
                      [](const aiQuaternion& x, const aiQuaternion& y, float f) {
                        aiQuaternion out;
                        aiQuaternion::Interpolate(out, x, y, f);
                        return out.Normalize();
                      });
    return aiMatrix4x4(scaling, rotation, position);
  }

  const aiAnimation* animation_ = nullptr;
  std::map<std::string, const aiNodeAnim*> channels_;
};

// assimp matrices hold the translation in the fourth column, so it comes from a4, b4 and c4, while
// the rows copy over directly.
V3dTransform FromMatrix(const aiMatrix4x4& m) {
  V3dTransform t;
  t.rows[0] = {m.a1, m.a2, m.a3};
  t.rows[1] = {m.b1, m.b2, m.b3};
  t.rows[2] = {m.c1, m.c2, m.c3};
  t.translation = {m.a4, m.b4, m.c4};
  return t;
}

// Depth-first search for the first node of that name. assimp ties a camera or light to its node by
// name alone.
const aiNode* FindNode(const aiNode* node, const aiString& name) {
  if (node->mName == name) return node;
  for (unsigned i = 0; i < node->mNumChildren; ++i)
    if (const aiNode* found = FindNode(node->mChildren[i], name)) return found;
  return nullptr;
}

// Times from 0 up to and including the duration. For 1.05 s at a rate of 10, the count is
// ceil(10.5) = 11, giving 0, 0.1 ... 1.0 and then 1.1 cut to 1.05. A scene without animation gets
// the single time 0.
std::vector<double> SampleTimes(double duration, float rate) {
  std::vector<double> times = {0.0};
  if (duration <= 0 || rate <= 0) return times;
  int count = int(std::ceil(duration * rate));
  for (int i = 1; i <= count; ++i) times.push_back(std::min(duration, i / double(rate)));
  return times;
}

// Far enough to light a scene in parallel, well inside the player's far plane of 20000.
constexpr float kFarAway = 10000;

// Document time runs at 4800 ticks a second, so 0.5 s is tick 2400. Rounding keeps a sample such
// as 1/30 s on tick 160 despite floating-point error.
int32_t Ticks(double seconds) { return int32_t(std::lround(seconds * 4800.0)); }

// A property the file lacks leaves the material's default in place, since each field is written
// only when its lookup succeeds.
void ImportMaterial(const aiMaterial& in, V3dMaterial& m) {
  aiString name;
  in.Get(AI_MATKEY_NAME, name);
  m.name = m.displayName = name.C_Str();
  aiColor3D c;
  if (in.Get(AI_MATKEY_COLOR_DIFFUSE, c) == AI_SUCCESS) m.diffuse = {c.r, c.g, c.b};
  if (in.Get(AI_MATKEY_COLOR_AMBIENT, c) == AI_SUCCESS) m.ambient = {c.r, c.g, c.b};
  if (in.Get(AI_MATKEY_COLOR_SPECULAR, c) == AI_SUCCESS) m.specular = {c.r, c.g, c.b};
  float value;
  if (in.Get(AI_MATKEY_OPACITY, value) == AI_SUCCESS) m.opacity = value;
  if (in.Get(AI_MATKEY_SHININESS, value) == AI_SUCCESS) m.glossiness = value / 100.0f;
  if (in.Get(AI_MATKEY_SHININESS_STRENGTH, value) == AI_SUCCESS) m.specularLevel = value;
  aiString path;
  unsigned channel = 0;
  // A path starting with '*' is assimp's reference to a texture embedded in the model, not a file
  // name, so such a map is left out.
  if (in.GetTexture(aiTextureType_DIFFUSE, 0, &path, nullptr, &channel) == AI_SUCCESS &&
      path.length > 0 && path.length < 256 && path.C_Str()[0] != '*') {
    m.present[0] = true;
    m.maps[0].path = path.C_Str();
    m.maps[0].channel = channel;
  }
}

}  // namespace

bool ImportMesh(const std::string& path, const std::string& name, int index, float scale,
                V3dMesh& mesh, std::string& error) {
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(path, kImportSteps);
  if (!scene || !scene->mRootNode) return error = "cannot import " + path + ": " + importer.GetErrorString(), false;
  const aiMesh* chosen = nullptr;
  // The index counts meshes after assimp has split them by primitive type, so it can differ from
  // the order in the model file. It is used only when no name is given.
  for (unsigned i = 0; i < scene->mNumMeshes; ++i)
    if (name.empty() ? int(i) == index : name == scene->mMeshes[i]->mName.C_Str()) chosen = scene->mMeshes[i];
  if (!chosen) return error = path + " has no mesh " + (name.empty() ? std::to_string(index) : "\"" + name + "\""), false;
  ConvertMesh(*chosen, scale, mesh);
  return true;
}

bool ImportScene(const std::string& path, float rate, V3dDocument& doc, std::string& error) {
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(path, kImportSteps);
  if (!scene || !scene->mRootNode) return error = "cannot import " + path + ": " + importer.GetErrorString(), false;
  SceneSampler sampler(*scene);
  double duration = sampler.Duration();
  std::vector<double> times = SampleTimes(duration, rate);
  doc = V3dDocument();
  doc.startTicks = 0;
  // A still scene has duration 0; the minimum of 1 keeps the end after the start.
  doc.endTicks = std::max(Ticks(duration), 1);

  // Materials are appended one for one in assimp's order, so a mesh's material index can be used
  // in the document unchanged.
  for (unsigned i = 0; i < scene->mNumMaterials; ++i) {
    V3dMaterial material;
    ImportMaterial(*scene->mMaterials[i], material);
    doc.materials.push_back(std::move(material));
  }
  // Document index of each assimp mesh, or -1 until a node first uses it. A mesh shared by several
  // nodes is converted once and referenced by each object.
  std::vector<int32_t> meshIndex(scene->mNumMeshes, -1);
  std::function<void(const aiNode*)> visit = [&](const aiNode* node) {
    for (unsigned k = 0; k < node->mNumMeshes; ++k) {
      unsigned m = node->mMeshes[k];
      const aiMesh* in = scene->mMeshes[m];
      if (!(in->mPrimitiveTypes & aiPrimitiveType_TRIANGLE)) continue;
      if (meshIndex[m] < 0) {
        V3dMesh mesh;
        ConvertMesh(*in, 1.0f, mesh);
        meshIndex[m] = int32_t(doc.meshes.size());
        doc.meshes.push_back(std::move(mesh));
      }
      V3dTrack<V3dObjectKey> object;
      object.name = node->mName.C_Str();
      // A node with several meshes becomes several objects, told apart by a suffix: "Body" with
      // two gives "Body#0" and "Body#1".
      if (node->mNumMeshes > 1) object.name += "#" + std::to_string(k);
      for (size_t t = 0; t < times.size(); ++t) {
        V3dObjectKey key;
        key.ticks = Ticks(times[t]);
        key.transform = FromMatrix(sampler.Global(node, times[t]));
        // Only the first key names the mesh and material; the later ones carry just a transform.
        if (t == 0) {
          key.kind = kKeyTopology;
          key.mesh = meshIndex[m];
          key.materialIndex = uint16_t(in->mMaterialIndex);
        }
        object.keys.push_back(key);
      }
      doc.objects.push_back(std::move(object));
    }
    for (unsigned i = 0; i < node->mNumChildren; ++i) visit(node->mChildren[i]);
  };
  visit(scene->mRootNode);

  // assimp's glTF reader copies the camera node's translation into the camera's own
  // position and gives yfov * aspect as the horizontal angle, the very relation the player's
  // projection assumes; other readers give a position within the node and half the angle.
  std::string lower = path;
  for (char& ch : lower) ch = char(tolower(static_cast<unsigned char>(ch)));
  bool gltf = lower.size() > 5 && (lower.ends_with(".gltf") || lower.ends_with(".glb"));
  for (unsigned i = 0; i < scene->mNumCameras; ++i) {
    const aiCamera& in = *scene->mCameras[i];
    const aiNode* node = FindNode(scene->mRootNode, in.mName);
    V3dTrack<V3dCameraKey> camera;
    camera.name = in.mName.C_Str();
    for (double t : times) {
      aiMatrix4x4 global = node ? sampler.Global(node, t) : aiMatrix4x4();
      aiMatrix3x3 rotation(global);
      // The camera looks along its negative third axis. The axes are rebuilt by cross products
      // because the node matrix may hold scaling and the file's up vector need not be
      // perpendicular to the view. Looking along (0, 0, -1) with up (0, 1, 0) gives back (0, 0, 1)
      // and right (1, 0, 0).
      aiVector3D back = rotation * -in.mLookAt, up = rotation * in.mUp;
      back.Normalize();
      aiVector3D right = (up ^ back).Normalize();
      up = back ^ right;
      aiVector3D position = global * (gltf ? aiVector3D(0, 0, 0) : in.mPosition);
      V3dCameraKey key;
      key.ticks = Ticks(t);
      // The axes are the columns of the pose, so each row takes one component of right, up and
      // back.
      key.pose.rows = {{{right.x, up.x, back.x}, {right.y, up.y, back.y}, {right.z, up.z, back.z}}};
      key.pose.translation = {position.x, position.y, position.z};
      key.fieldOfView = gltf ? in.mHorizontalFOV : 2.0f * in.mHorizontalFOV;
      camera.keys.push_back(key);
    }
    doc.cameras.push_back(std::move(camera));
  }

  for (unsigned i = 0; i < scene->mNumLights; ++i) {
    const aiLight& in = *scene->mLights[i];
    const aiNode* node = FindNode(scene->mRootNode, in.mName);
    V3dTrack<V3dLightKey> light;
    light.name = in.mName.C_Str();
    for (double t : times) {
      aiMatrix4x4 global = node ? sampler.Global(node, t) : aiMatrix4x4();
      aiVector3D position = global * in.mPosition;
      V3dLightKey key;
      key.ticks = Ticks(t);
      key.colour = {in.mColorDiffuse.r, in.mColorDiffuse.g, in.mColorDiffuse.b};
      // The range is the distance at which the quadratic term reaches 1: a factor of 0.0001 gives
      // 100.
      key.range = in.mAttenuationQuadratic > 0 ? 1.0f / std::sqrt(in.mAttenuationQuadratic) : 0.0f;
      // The player's lights are positional: a directional one (the sun of many glTF scenes)
      // becomes a light far away against its direction, without falloff.
      if (in.mType == aiLightSource_DIRECTIONAL) {
        // The 3x3 part drops the node's translation, which must not bend a direction.
        aiVector3D direction = aiMatrix3x3(global) * in.mDirection;
        direction.Normalize();
        position = position - direction * kFarAway;
        key.range = 0;
      }
      key.position = {position.x, position.y, position.z};
      light.keys.push_back(key);
    }
    doc.lights.push_back(std::move(light));
  }
  if (doc.objects.empty() && doc.cameras.empty()) return error = path + " holds no meshes and no cameras", false;
  return true;
}
