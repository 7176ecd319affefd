/*
 * Replays a fixed-function frame straight through GL from state captured once. Init copies the
 * projection, light 0 and front material out of the context and uploads the mesh; Begin pushes the
 * caller's state and sets the captured values; DrawFrame clears, draws and waits; End unwinds the
 * pushes in reverse. The order is therefore Init, Begin, frames, End, with the GL context current
 * throughout, destruction included. Client arrays must be chosen before Begin, since Begin and
 * DrawFrame both read that choice and have to agree.
 */
#include "bench/scene_render/raw_sheets.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <cstring>

namespace {

const GLenum kLightValues[4] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_POSITION};
const GLenum kMaterialValues[4] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION};

}  // namespace

// glDeleteBuffers ignores name 0, so an object that never reached Init deletes nothing.
RawSheets::~RawSheets() {
  glDeleteBuffers(1, &vertexBuffer_);
  glDeleteBuffers(1, &indexBuffer_);
  if (texture_) glDeleteTextures(1, &texture_);
}

bool RawSheets::Init(const std::vector<float>& vertices, const std::vector<uint16_t>& indices,
                     const float view[16], const std::vector<float>& depths,
                     const std::vector<uint8_t>* rgba64) {
  glGetFloatv(GL_PROJECTION_MATRIX, projection_);
  std::memcpy(view_, view, sizeof view_);
  // The light's position as GL keeps it, in eye coordinates: set again under the identity.
  for (int i = 0; i < 4; ++i) glGetLightfv(GL_LIGHT0, kLightValues[i], light_[i]);
  for (int i = 0; i < 4; ++i) glGetMaterialfv(GL_FRONT, kMaterialValues[i], material_[i]);
  glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess_);
  const float ambient[4] = {0.1f, 0.1f, 0.1f, 1};
  std::memcpy(ambient_, ambient, sizeof ambient_);
  depths_ = depths;
  vertices_ = vertices;
  indices_ = indices;
  // Eight floats a vertex: 41208 floats give 5151 vertices, a grid of 101 x 51.
  vertexCount_ = int32_t(vertices.size() / 8);
  indexCount_ = int32_t(indices.size());
  glGenBuffers(1, &vertexBuffer_);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glGenBuffers(1, &indexBuffer_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint16_t)), indices.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  if (rgba64) {
    // The pixels must be 64 x 64 RGBA, 16384 bytes. The mipmapped filter needs the full chain of
    // levels, or the texture would be incomplete and have no effect.
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, rgba64->data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  // An error raised before Init and not yet read also makes this false.
  return glGetError() == GL_NO_ERROR;
}

void RawSheets::Begin() {
  // The attribute stacks don't hold the matrices themselves, hence the separate matrix pushes.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadMatrixf(projection_);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glLightfv(GL_LIGHT0, GL_AMBIENT, light_[0]);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, light_[1]);
  glLightfv(GL_LIGHT0, GL_SPECULAR, light_[2]);
  glLightfv(GL_LIGHT0, GL_POSITION, light_[3]);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHTING);
  for (int i = 0; i < 4; ++i) glMaterialfv(GL_FRONT_AND_BACK, kMaterialValues[i], material_[i]);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess_);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient_);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
  glEnable(GL_NORMALIZE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glColorMask(1, 1, 1, 1);
  // With a buffer bound, the pointers below are byte offsets from null: position at 0, normal at
  // 12, texture coordinates at 24, in a stride of 32.
  const char* base = clientArrays_ ? reinterpret_cast<const char*>(vertices_.data()) : nullptr;
  // Must come before the gl*Pointer calls, which record the array buffer bound at that moment.
  glBindBuffer(GL_ARRAY_BUFFER, clientArrays_ ? 0 : vertexBuffer_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, clientArrays_ ? 0 : indexBuffer_);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, 32, base);
  glNormalPointer(GL_FLOAT, 32, base + 12);
  if (texture_) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 32, base + 24);
  }
}

void RawSheets::DrawFrame() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  for (float depth : depths_) {
    // Reloaded for each sheet, so that the translations don't add up.
    glLoadMatrixf(view_);
    glTranslatef(0, 0, depth);
    // The range's end is inclusive: 5151 vertices give 0 to 5150.
    glDrawRangeElements(GL_TRIANGLES, 0, GLuint(vertexCount_ - 1), indexCount_, GL_UNSIGNED_SHORT,
                        clientArrays_ ? indices_.data() : nullptr);
  }
  // As the scene renderer's frame ends: with Mesa's GL thread the flush hands the frame to it,
  // where a lone glFinish would run the frame's commands on this thread.
  glFlush();
  glFinish();
}

void RawSheets::End() {
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  if (texture_) glBindTexture(GL_TEXTURE_2D, 0);
  // Pops the modelview stack, because Begin left that matrix mode current.
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopClientAttrib();
  glPopAttrib();
}
