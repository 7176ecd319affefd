/*
 * Generates simple solids and a flat grid as vertex lists with normals and texture coordinates,
 * and saves them as OBJ text. The curved shapes and the grid lay their vertices out as a sheet,
 * row after row, and let Sheet join them; the cube joins its own faces. Write then turns the
 * shared zero-based indices into OBJ faces. Slice, stack, tube and cell counts must be at least 1,
 * because the shapes divide by them.
 */
#include "demo/showcase/media/meshes.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;

struct Vertex {
  float p[3], n[3], uv[2];
};

// Writes vertices and triangles (indices from 0) with one index for position, normal and uv.
bool Write(const std::string& path, const std::vector<Vertex>& vertices, const std::vector<int>& triangles) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) {
    std::fprintf(stderr, "Error: cannot write %s\n", path.c_str());
    return false;
  }
  for (const Vertex& v : vertices) std::fprintf(file, "v %.6f %.6f %.6f\n", v.p[0], v.p[1], v.p[2]);
  for (const Vertex& v : vertices) std::fprintf(file, "vn %.6f %.6f %.6f\n", v.n[0], v.n[1], v.n[2]);
  for (const Vertex& v : vertices) std::fprintf(file, "vt %.6f %.6f\n", v.uv[0], v.uv[1]);
  for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
    // OBJ counts from 1, so triangle 0, 3, 1 is written as 1/1/1 4/4/4 2/2/2.
    int a = triangles[i] + 1, b = triangles[i + 1] + 1, c = triangles[i + 2] + 1;
    std::fprintf(file, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, c, c, c);
  }
  // Closing flushes the buffered text, so a disk that fills up at this point still makes the
  // result false.
  return std::fclose(file) == 0;
}

// Two triangles for every cell of a (columns + 1) x (rows + 1) vertex sheet, counter-clockwise
// seen from the side the normals point to.
void Sheet(std::vector<int>& triangles, int first, int columns, int rows) {
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns; ++i) {
      // A row has columns + 1 vertices. With 2 columns and first 0, the first cell has a = 0, b =
      // 1, c = 3, d = 4 and gives 0, 3, 1 and 1, 3, 4. The winding faces outward only if the row
      // direction crossed with the column direction points along the normal.
      int a = first + j * (columns + 1) + i, b = a + 1, c = a + columns + 1, d = c + 1;
      triangles.insert(triangles.end(), {a, c, b, b, c, d});
    }
  }
}

}  // namespace

bool WriteSphere(const std::string& path, float radius, int slices, int stacks) {
  std::vector<Vertex> vertices;
  for (int j = 0; j <= stacks; ++j) {
    float phi = kPi * float(j) / float(stacks);
    // The last column repeats the first one's positions with its own u, so the texture runs on to
    // the seam instead of racing back across one cell. u ends at 2, which lays the picture twice
    // around. The first and last rows each collapse to a pole.
    for (int i = 0; i <= slices; ++i) {
      float theta = 2 * kPi * float(i) / float(slices);
      float n[3] = {std::sin(phi) * std::sin(theta), std::cos(phi), std::sin(phi) * std::cos(theta)};
      vertices.push_back({{n[0] * radius, n[1] * radius, n[2] * radius}, {n[0], n[1], n[2]},
                          {2 * float(i) / float(slices), float(j) / float(stacks)}});
    }
  }
  std::vector<int> triangles;
  Sheet(triangles, 0, slices, stacks);
  return Write(path, vertices, triangles);
}

bool WriteTorus(const std::string& path, float major, float minor, int around, int tube) {
  std::vector<Vertex> vertices;
  for (int j = 0; j <= around; ++j) {
    float a = 2 * kPi * float(j) / float(around);
    for (int i = 0; i <= tube; ++i) {
      float b = 2 * kPi * float(i) / float(tube);
      float n[3] = {std::cos(b) * std::sin(a), std::sin(b), std::cos(b) * std::cos(a)};
      // The distance from the axis runs from major - minor to major + minor: 2 and 0.5 give 1.5 to
      // 2.5. minor should stay below major, or the tube passes through itself.
      float r = major + minor * std::cos(b);
      vertices.push_back({{r * std::sin(a), minor * std::sin(b), r * std::cos(a)}, {n[0], n[1], n[2]},
                          {3 * float(j) / float(around), float(i) / float(tube)}});
    }
  }
  std::vector<int> triangles;
  // The inner loop runs along the tube, so tube is the column count here; swapping the two would
  // join the wrong vertices.
  Sheet(triangles, 0, tube, around);
  return Write(path, vertices, triangles);
}

bool WriteCube(const std::string& path, float half) {
  // Each face: its normal and two axes spanning it, u along the first and v along the second.
  const float faces[6][3][3] = {
      {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
  };
  std::vector<Vertex> vertices;
  std::vector<int> triangles;
  // Faces share no vertices, 24 in all, so each keeps its flat normal and a full 0 to 1 texture
  // square.
  for (const auto& f : faces) {
    int first = int(vertices.size());
    for (int j = 0; j <= 1; ++j) {
      for (int i = 0; i <= 1; ++i) {
        float s = float(i) * 2 - 1, t = float(j) * 2 - 1;
        Vertex v{};
        for (int k = 0; k < 3; ++k) {
          // For the first face, i = j = 0 gives s = t = -1 and the corner (1, -1, 1) * half.
          v.p[k] = (f[0][k] + s * f[1][k] + t * f[2][k]) * half;
          v.n[k] = f[0][k];
        }
        v.uv[0] = float(i);
        v.uv[1] = float(j);
        vertices.push_back(v);
      }
    }
    // In each face the first axis crossed with the second gives the normal, the reverse of what
    // Sheet expects, so the triangles are listed here. A new face must keep that relation.
    triangles.insert(triangles.end(), {first, first + 1, first + 3, first, first + 3, first + 2});
  }
  return Write(path, vertices, triangles);
}

bool WriteGrid(const std::string& path, float half, int cells, float repeat) {
  std::vector<Vertex> vertices;
  for (int j = 0; j <= cells; ++j) {
    for (int i = 0; i <= cells; ++i) {
      float u = float(i) / float(cells), v = float(j) / float(cells);
      // Texture coordinates go up to repeat: with repeat 8 and 4 cells each cell spans 2, showing
      // the picture twice each way if the texture wraps.
      vertices.push_back({{(u * 2 - 1) * half, 0, (v * 2 - 1) * half}, {0, 1, 0}, {u * repeat, v * repeat}});
    }
  }
  std::vector<int> triangles;
  Sheet(triangles, 0, cells, cells);
  return Write(path, vertices, triangles);
}
