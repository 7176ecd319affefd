/*
 * Lays a V3dDocument out as the bytes of a V3D file. WriteV3d checks the encoding, the meshes and
 * the track counts, writes a fixed header, and then appends the tracks: materials first, then
 * cameras, lights and objects. A track is a header followed by its keys, and a key's payload is
 * built in a vector of its own first, because PutKey has to write the length ahead of it. Mesh
 * data goes through EncodeVertices and PutFaceStream into the payload of object keys. Numbers are
 * copied as they lie in memory, so the file takes the byte order of the machine.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/v3dc/packed_encoder.h"
#include "tools/v3dc/v3d_document.h"

namespace {

// Appends to a vector it does not own, which must outlive the sink. Several sinks in this file
// fill short-lived payload vectors in the same way.
class ByteSink {
 public:
  explicit ByteSink(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  // The type of the argument decides how many bytes are written, which is why callers cast
  // constants and counts explicitly: changing a variable's type would shift everything after it in
  // the file.
  template <typename T>
  void Put(T value) {
    uint8_t raw[sizeof value];
    std::memcpy(raw, &value, sizeof value);
    bytes_.insert(bytes_.end(), raw, raw + sizeof value);
  }
  void PutBytes(const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
  }
  // Writes exactly field bytes, padded with zeros. At most field - 1 characters are copied, so a
  // zero always ends the text: a 70-character track name in its 64-byte field keeps 63. field must
  // be at least 1.
  void PutText(const std::string& text, size_t field) {
    std::vector<uint8_t> padded(field, 0);
    std::memcpy(padded.data(), text.data(), std::min(text.size(), field - 1));
    PutBytes(padded.data(), field);
  }
  size_t Size() const { return bytes_.size(); }

 private:
  std::vector<uint8_t>& bytes_;
};

// The length counts the kind byte and the payload but neither itself nor the ticks. A step key
// therefore has length 1, and a plain object pose of 31 bytes has length 32.
void PutKey(ByteSink& out, int32_t ticks, uint8_t kind, const std::vector<uint8_t>& payload) {
  out.Put(uint32_t(1 + payload.size()));
  out.Put(ticks);
  out.Put(kind);
  out.PutBytes(payload.data(), payload.size());
}

void PutTrackHeader(ByteSink& out, const std::string& name, size_t keys, uint8_t type) {
  out.PutText(name, 64);
  out.Put(uint16_t(keys));
  out.Put(type);
  out.Put(uint8_t(0));
}

// The transform fills the first 30 bytes and the extra ones start as zeros. The caller writes them
// from offset 30: four bytes of field of view for a camera, one visibility byte for an object.
std::vector<uint8_t> PosePayload(const V3dTransform& transform, size_t extra) {
  std::vector<uint8_t> payload(30 + extra, 0);
  PackTransform(transform, payload.data());
  return payload;
}

// Vertex data after the encoding byte.
std::vector<uint8_t> EncodeVertices(const V3dMesh& mesh, const V3dWriteOptions& options) {
  std::vector<uint8_t> data;
  ByteSink out(data);
  int32_t n = mesh.VertexCount(), uv = 2 * mesh.channelCount;
  if (options.vertexEncoding == 0) {
    for (int32_t i = 0; i < n; ++i) {
      for (int k = 0; k < 3; ++k) out.Put(mesh.positions[3 * i + k]);
      for (int k = 0; k < 3; ++k) out.Put(mesh.normals[3 * i + k]);
      for (int32_t k = 0; k < uv; ++k) out.Put(mesh.texCoords[size_t(i) * uv + k]);
    }
    return data;
  }
  // Numbers the values of a vertex as columns: 0 to 2 are the position, 3 to 5 the normal, and
  // from 6 on the texture coordinates. It lets the range table and the byte codes below run over
  // all of them alike.
  auto component = [&](int32_t k, int32_t i) {
    if (k < 3) return mesh.positions[3 * i + k];
    if (k < 6) return mesh.normals[3 * i + k - 3];
    return mesh.texCoords[size_t(i) * uv + (k - 6)];
  };
  if (options.vertexEncoding == 1) {
    int32_t components = 6 + uv;
    std::vector<float> top(components, 0), base(components, 0);
    for (int32_t k = 0; k < components; ++k) {
      for (int32_t i = 0; i < n; ++i) {
        float v = component(k, i);
        // The first vertex sets both bounds, so a column whose values all lie far from 0 is not
        // stretched to include 0. A mesh without vertices keeps 0 for both.
        if (i == 0 || v > top[k]) top[k] = v;
        if (i == 0 || v < base[k]) base[k] = v;
      }
      out.Put(top[k]);
      out.Put(base[k]);
    }
    for (int32_t k = 0; k < components; ++k)
      for (int32_t i = 0; i < n; ++i) {
        float span = top[k] - base[k];
        // Maps base to 0 and top to 255. With base -1 and top 3, the value 0 gives 1 / 4 * 255 =
        // 63.75, stored as 64. A constant column has no span to divide by and gets code 0, which
        // stands for base.
        double q = span > 0 ? std::round(double(component(k, i) - base[k]) / span * 255.0) : 0;
        out.Put(uint8_t(std::clamp(q, 0.0, 255.0)));
      }
    return data;
  }
  // All the streams share one bit sink and follow each other without padding to whole bytes, so
  // their order is part of the format: x, y and z as separate streams, then the normals, then one
  // stream per texture coordinate column.
  BitSink bits;
  for (int k = 0; k < 3; ++k)
    PutFloatStream(bits, mesh.positions.data() + k, n, 3, options.positionBits, options.arithmetic);
  PutNormalStream(bits, mesh.normals.data(), n, 3, options.arithmetic);
  for (int32_t k = 0; k < uv; ++k)
    PutFloatStream(bits, mesh.texCoords.data() + k, n, uv, options.texCoordBits, options.arithmetic);
  return bits.Bytes();
}

// Run on every mesh before anything is written, because the encoders index normals and texture
// coordinates by vertex number without checks. The limit of 65535 comes from the 16-bit counts in
// a topology key. The comma expressions set the message and then yield false.
bool CheckMesh(const V3dMesh& mesh, std::string& error) {
  int32_t n = mesh.VertexCount();
  if (mesh.channelCount < 0 || mesh.channelCount > 3) return error = "a mesh has more than 3 texture channels", false;
  if (mesh.positions.size() % 3 || mesh.normals.size() != mesh.positions.size() ||
      mesh.texCoords.size() != size_t(n) * size_t(2 * mesh.channelCount) || mesh.faces.size() % 3)
    return error = "a mesh's positions, normals, texture coordinates and faces disagree in count", false;
  if (n > 65535 || mesh.FaceCount() > 65535) return error = "a mesh has more than 65535 vertices or faces", false;
  for (int32_t index : mesh.faces)
    if (index < 0 || index >= n) return error = "a face names a vertex the mesh does not have", false;
  return true;
}

}  // namespace

void PackFloat24(float value, uint8_t out[3]) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  uint32_t packed = bits >> 8;
  // Adding 0x80, half of the dropped byte, rounds to nearest, and a carry moves correctly into the
  // exponent. 0.1 has the bits 0x3DCCCCCD and packs to 0x3DCCCD, where plain cutting would give
  // 0x3DCCCC. Infinities and NaNs are left out of the rounding, so their patterns are just cut.
  if ((bits & 0x7F800000) != 0x7F800000 && packed < 0xFFFFFF) packed = (bits + 0x80) >> 8;
  out[0] = uint8_t(packed), out[1] = uint8_t(packed >> 8), out[2] = uint8_t(packed >> 16);
}

// Stores each row as a direction and a length in 7 bytes: two 16-bit angle codes and a 24-bit
// float. Three rows take 21 bytes and the translation 9, which makes the 30.
void PackTransform(const V3dTransform& transform, uint8_t out[30]) {
  for (int k = 0; k < 3; ++k) {
    const auto& a = transform.rows[k];
    double length = std::sqrt(double(a[0]) * a[0] + double(a[1]) * a[1] + double(a[2]) * a[2]);
    // Rounding can push the quotient slightly past 1, where asin would return NaN, so it is
    // clamped. A row of length 0 has no direction and gets angle 0 for both.
    double elevation = length > 0 ? std::asin(std::clamp(a[2] / length, -1.0, 1.0)) : 0;
    double azimuth = length > 0 ? std::atan2(double(a[1]), double(a[0])) : 0;
    // Spreads the range from -half to half over 0 to 65535. Angle 0 falls on 32767.5 and rounds up
    // to 32768, so the row (1, 0, 0) gets 0x8000 for both codes.
    auto code = [](double angle, double half) {
      return uint32_t(std::clamp(std::round((angle / half + 1.0) / 2.0 * 65535.0), 0.0, 65535.0));
    };
    uint32_t e = code(elevation, 1.5707965), z = code(azimuth, 3.141593);
    uint8_t* p = out + 7 * k;
    // The two codes are interleaved: both low bytes first, then both high bytes.
    p[0] = uint8_t(e), p[1] = uint8_t(z), p[2] = uint8_t(e >> 8), p[3] = uint8_t(z >> 8);
    PackFloat24(float(length), p + 4);
  }
  for (int i = 0; i < 3; ++i) PackFloat24(transform.translation[i], out + 21 + 3 * i);
}

bool WriteV3d(const V3dDocument& doc, const V3dWriteOptions& options, std::vector<uint8_t>& bytes,
              std::string& error) {
  if (options.vertexEncoding != 0 && options.vertexEncoding != 1 && options.vertexEncoding != 3)
    return error = "the vertex encoding must be 0, 1 or 3", false;
  for (const V3dMesh& mesh : doc.meshes)
    if (!CheckMesh(mesh, error)) return false;
  size_t trackCount = doc.cameras.size() + doc.lights.size() + doc.objects.size() + doc.materials.size();
  if (trackCount > 65535 || doc.objects.size() > 65535 || doc.cameras.size() > 65535 ||
      doc.lights.size() > 65535 || doc.materials.size() > 65535)
    return error = "more than 65535 tracks of a kind", false;

  // Cleared only after the checks above, so a failure there leaves the caller's bytes as they
  // were. The errors found later, in map paths and object keys, leave a partly written file
  // behind.
  bytes.clear();
  ByteSink out(bytes);
  out.Put(uint32_t(0x5752454E));
  out.Put(uint32_t(774));
  out.Put(uint32_t(0x4D4F4F43));
  out.Put(uint32_t(30));
  out.Put(doc.startTicks);
  out.Put(doc.endTicks);
  out.Put(uint16_t(trackCount));
  out.Put(uint16_t(doc.objects.size()));
  out.Put(uint16_t(doc.cameras.size()));
  out.Put(uint16_t(doc.lights.size()));
  out.Put(uint16_t(doc.materials.size()));
  for (float c : doc.background) out.Put(c);
  for (float c : doc.ambient) out.Put(c);
  out.PutText(doc.environmentMap, 260);

  for (const V3dMaterial& material : doc.materials) {
    std::vector<uint8_t> payload;
    ByteSink p(payload);
    p.PutText(material.displayName, 128);
    // These seven flags tell a reader which map records follow, since an absent map takes no space
    // at all further down.
    for (bool present : material.present) p.Put(uint8_t(present));
    for (float c : material.diffuse) p.Put(c);
    for (float c : material.ambient) p.Put(c);
    for (float c : material.specular) p.Put(c);
    for (float v : {material.specularLevel, material.glossiness, material.opacity,
                    material.selfIllumination, 0.0f, material.glassLevel})
      p.Put(v);
    for (int i = 0; i < 8; ++i) p.Put(uint8_t(0));
    p.Put(uint8_t(0));
    p.Put(uint8_t(material.twoSided));
    for (int i = 0; i < 3; ++i) p.Put(uint8_t(0));
    for (int m = 0; m < 7; ++m) {
      if (!material.present[m]) continue;
      const V3dMap& map = material.maps[m];
      if (map.path.size() > 255) return error = "a map path is longer than 255 characters", false;
      p.PutText(map.path, 256);
      for (float v : map.transform) p.Put(v);
      p.Put(uint32_t(0));
      p.Put(map.channel);
      p.Put(uint32_t(0));
      p.Put(uint8_t(map.cube));
      p.Put(uint8_t(0));
    }
    PutTrackHeader(out, material.name, 1, kTrackMaterial);
    // A material does not change over time here: its track holds a single key at tick 0, which
    // carries all its values.
    PutKey(out, 0, kKeyPose, payload);
  }

  for (const auto& camera : doc.cameras) {
    PutTrackHeader(out, camera.name, camera.keys.size(), kTrackCamera);
    for (const V3dCameraKey& key : camera.keys) {
      if (key.kind == kKeyStep) {
        PutKey(out, key.ticks, kKeyStep, {});
        continue;
      }
      std::vector<uint8_t> pose = PosePayload(key.pose, 4);
      std::memcpy(pose.data() + 30, &key.fieldOfView, 4);
      std::vector<uint8_t> payload;
      // The loop range goes in front of the pose, which is why the pose was built separately. A
      // plain pose has a payload of 34 bytes, a looped one 42.
      if (key.kind == kKeyLoopedPose) {
        ByteSink p(payload);
        p.Put(key.loopStart);
        p.Put(key.loopEnd);
      }
      payload.insert(payload.end(), pose.begin(), pose.end());
      PutKey(out, key.ticks, key.kind, payload);
    }
  }

  for (const auto& light : doc.lights) {
    PutTrackHeader(out, light.name, light.keys.size(), kTrackLight);
    for (const V3dLightKey& key : light.keys) {
      std::vector<uint8_t> payload;
      if (key.kind != kKeyStep) {
        ByteSink p(payload);
        for (float v : key.position) p.Put(v);
        for (float v : key.colour) p.Put(v);
        p.Put(key.range);
      }
      PutKey(out, key.ticks, key.kind, payload);
    }
  }

  for (const auto& object : doc.objects) {
    PutTrackHeader(out, object.name, object.keys.size(), kTrackObject);
    // The mesh of the latest topology key of this object, reset for each object. Vertex keys
    // replace the vertices of that mesh and keep its faces, so their vertex and channel counts
    // must agree with it.
    const V3dMesh* topology = nullptr;
    for (const V3dObjectKey& key : object.keys) {
      if (key.kind == kKeyStep) {
        PutKey(out, key.ticks, kKeyStep, {});
        continue;
      }
      std::vector<uint8_t> payload = PosePayload(key.transform, 1);
      payload[30] = key.visible ? 1 : 0;
      if (key.kind == kKeyVertices || key.kind == kKeyTopology) {
        if (key.mesh < 0 || size_t(key.mesh) >= doc.meshes.size())
          return error = "object '" + object.name + "': a key names a mesh that does not exist", false;
        const V3dMesh& mesh = doc.meshes[key.mesh];
        if (key.kind == kKeyVertices && (!topology || topology->VertexCount() != mesh.VertexCount() ||
                              topology->channelCount != mesh.channelCount))
          return error = "object '" + object.name +
                         "': vertex keys need an earlier topology key with the same vertex and channel counts",
                 false;
        // Encoded before the fields below are written, because its size is one of them. That size
        // leaves out the encoding byte that precedes the data.
        std::vector<uint8_t> vertices = EncodeVertices(mesh, options);
        ByteSink p(payload);
        if (key.kind == kKeyTopology) {
          topology = &mesh;
          p.Put(key.materialIndex);
          p.Put(uint8_t(mesh.channelCount));
          p.Put(uint8_t(key.flipNormals));
          p.Put(uint32_t(0));
          p.Put(uint16_t(mesh.VertexCount()));
          p.Put(uint16_t(mesh.FaceCount()));
          p.Put(uint32_t(vertices.size()));
          p.Put(uint32_t(0));
        }
        p.Put(uint8_t(options.vertexEncoding));
        p.PutBytes(vertices.data(), vertices.size());
        if (key.kind == kKeyTopology) {
          // The faces get a bit sink of their own, so they start on a whole byte after the vertex
          // data. Unused bits of their last byte are 0.
          BitSink faces;
          PutFaceStream(faces, mesh.faces.data(), mesh.FaceCount(), mesh.VertexCount(), options.arithmetic);
          p.PutBytes(faces.Bytes().data(), faces.Bytes().size());
        }
      }
      PutKey(out, key.ticks, key.kind, payload);
    }
  }
  return true;
}
