// v3dc: scene description (JSON) or model file (glTF, OBJ, ... through assimp) -> V3D scene.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/v3dc/default_lighting.h"
#include "tools/v3dc/scene_description.h"

namespace {

// The caller picks the stream: stdout when help was asked for, stderr when the arguments were
// wrong.
void Usage(FILE* out) {
  fprintf(out,
          "usage: v3dc [options] INPUT -o OUTPUT.v3d\n"
          "  INPUT is a scene description (.json, see tools/README.md) or a model file that\n"
          "  assimp reads (.gltf, .glb, .obj, ...), imported whole with its animation.\n"
          "options:\n"
          "  -o FILE             the V3D file to write\n"
          "  --encoding N        vertex encoding: 0 floats, 1 bytes over ranges, 3 packed (default 3)\n"
          "  --position-bits N   bits per position component in encoding 3 (1 ... 32, default 16)\n"
          "  --uv-bits N         bits per texture coordinate in encoding 3 (1 ... 32, default 16)\n"
          "  --raw               packed streams without arithmetic coding\n"
          "  --rate N            keys per second sampled from an imported animation (default 30)\n"
          "  --no-headlight      leave an imported model without lights unlit (by default it gets a\n"
          "                      white headlight at its first camera and a scene ambient of 0.2)\n"
          "  --ambient V         scene ambient grey level 0 ... 1 (overrides the description's)\n"
          "  --help              this text\n");
}

// Only s is folded to lower case, so the suffix must be passed in lower case: "Scene.JSON" ends
// with ".json", but nothing ends with ".JSON".
bool EndsWith(const std::string& s, const char* suffix) {
  size_t n = strlen(suffix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i]) return false;
  return true;
}

// Accepts the text only if all of it is a decimal number within lo ... hi, so "12x" and "" fail.
// On failure out keeps its value. A number too large for long comes back from strtol clamped to
// the limit, which the range test then rejects.
bool ParseInt(const char* text, int lo, int hi, int& out) {
  char* end = nullptr;
  long v = strtol(text, &end, 10);
  if (!*text || *end || v < lo || v > hi) return false;
  out = int(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string input, output;
  V3dWriteOptions options;
  // -1 means not given on the command line, so that the values a scene description sets can stay
  // in force.
  int encoding = -1, positionBits = -1, uvBits = -1, rate = 30;
  bool raw = false;
  DefaultLighting lighting;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // An option that lacks its value as the last argument matches none of the branches below that
    // need one, and ends in the usage text.
    bool hasValue = i + 1 < argc;
    if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    } else if (a == "-o" && hasValue) {
      output = argv[++i];
    } else if (a == "--encoding" && hasValue) {
      // 2 lies inside the parsed range but is no encoding this tool offers, so it is refused
      // separately.
      if (!ParseInt(argv[++i], 0, 3, encoding) || encoding == 2) {
        fprintf(stderr, "Error: --encoding takes 0, 1 or 3.\n");
        return 1;
      }
    } else if ((a == "--position-bits" || a == "--uv-bits") && hasValue) {
      if (!ParseInt(argv[++i], 1, 32, a == "--uv-bits" ? uvBits : positionBits)) {
        fprintf(stderr, "Error: %s takes 1 ... 32.\n", a.c_str());
        return 1;
      }
    } else if (a == "--rate" && hasValue) {
      // The importer counts 4800 ticks per second, so a higher rate would put several keys on the
      // same tick.
      if (!ParseInt(argv[++i], 1, 4800, rate)) {
        fprintf(stderr, "Error: --rate takes 1 ... 4800.\n");
        return 1;
      }
    } else if (a == "--no-headlight") {
      lighting.headlight = false;
    } else if (a == "--ambient" && hasValue) {
      char* end = nullptr;
      lighting.ambient = strtof(argv[++i], &end);
      // Written as a negated range test so that NaN, which strtof accepts and which fails both
      // comparisons, is refused too.
      if (!*argv[i] || *end || !(lighting.ambient >= 0 && lighting.ambient <= 1)) {
        fprintf(stderr, "Error: --ambient takes a level 0 ... 1.\n");
        return 1;
      }
    } else if (a == "--raw") {
      raw = true;
    } else if (!a.empty() && a[0] != '-' && input.empty()) {
      // Only the first bare argument is the input; a second one falls through to the usage error.
      input = a;
    } else {
      Usage(stderr);
      return 1;
    }
  }
  if (input.empty() || output.empty()) {
    Usage(stderr);
    return 1;
  }

  V3dDocument document;
  std::string error;
  if (EndsWith(input, ".json")) {
    std::ifstream in(input, std::ios::binary);
    if (!in) {
      fprintf(stderr, "Error: cannot open %s.\n", input.c_str());
      return 1;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // With exceptions switched off, a syntax error gives a discarded value, which is tested next.
    nlohmann::json description = nlohmann::json::parse(text, nullptr, false);
    if (description.is_discarded()) {
      fprintf(stderr, "Error: %s is not valid JSON.\n", input.c_str());
      return 1;
    }
    // The description's directory is passed along as the base: "models/a/scene.json" gives
    // "models/a", and a bare file name gives ".".
    size_t slash = input.find_last_of('/');
    std::string base = slash == std::string::npos ? "." : input.substr(0, slash);
    if (!DescriptionToDocument(description, base, document, options, error)) {
      fprintf(stderr, "Error: %s: %s.\n", input.c_str(), error.c_str());
      return 1;
    }
    // A description gets no default headlight; only an explicit --ambient changes its lighting,
    // and it is set after the description has been read so that it wins.
    if (lighting.ambient >= 0) document.ambient = {lighting.ambient, lighting.ambient, lighting.ambient};
  } else {
    if (!ImportScene(input, float(rate), document, error)) {
      fprintf(stderr, "Error: %s.\n", error.c_str());
      return 1;
    }
    std::string said = ApplyDefaultLighting(document, lighting);
    if (!said.empty()) printf("%s: %s\n", input.c_str(), said.c_str());
  }
  // Applied after the description has filled the options, so the command line overrides it. Values
  // not given are left alone.
  if (encoding >= 0) options.vertexEncoding = encoding;
  if (positionBits > 0) options.positionBits = positionBits;
  if (uvBits > 0) options.texCoordBits = uvBits;
  if (raw) options.arithmetic = false;

  std::vector<uint8_t> bytes;
  // The whole scene is encoded in memory before the output is opened, so a failed encoding does
  // not truncate an existing file.
  if (!WriteV3d(document, options, bytes, error)) {
    fprintf(stderr, "Error: %s.\n", error.c_str());
    return 1;
  }
  FILE* out = fopen(output.c_str(), "wb");
  // Closing is part of the test because buffered bytes may reach the disk only then, and a full
  // disk can first show up there.
  if (!out || fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || fclose(out) != 0) {
    fprintf(stderr, "Error: cannot write %s.\n", output.c_str());
    return 1;
  }
  printf("%s: %zu objects, %zu cameras, %zu lights, %zu materials, %zu bytes.\n", output.c_str(),
         document.objects.size(), document.cameras.size(), document.lights.size(),
         document.materials.size(), bytes.size());
  return 0;
}
