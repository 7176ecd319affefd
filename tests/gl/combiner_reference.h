// The register combiner arithmetic and the texture shader stages computed on the CPU, written
// from the extension texts independently of the program generator, so that what the driver
// draws through the generated program can be checked against it.
#pragma once

#include "platform/gl/layer_state.h"

// What a fragment brings to the combiners.
struct CombinerFragment {
  float primary[4];
  float secondary[4];
  float texture[kLayerTextureUnits][4];  // unit results; units not texturing read as zero
  bool textureEnabled[kLayerTextureUnits];
  float fogColor[3];
  float fogFactor;  // 1 when fog is off
};

// The final combiner output colour for one fragment.
void ReferenceCombiners(const CombinerState& state, const CombinerFragment& fragment,
                        float out[4]);

// The eye reflection vector of DOT_PRODUCT_REFLECT_CUBE_MAP_NV: R = 2 (N·E) / (N·N) N − E.
void ReferenceReflect(const float n[3], const float e[3], float r[3]);

// The dot product of DOT_PRODUCT_NV: (s, t, r) · mapped previous RGBA result.
float ReferenceDotProduct(const float str[3], const float previous[4], bool expandNormal);

// The texture environment of one unit on the fragment colour f, with the tables as
// NV_texture_shader amends them (DECAL keeps f for luminance and intensity textures, ADD and
// BLEND treat intensity alpha like its colour); mode GL_NONE passes f. t holds the texture's
// components where its base format puts them (L and I in t[0], A in t[3]); c is the
// environment colour.
void ReferenceTextureEnvironment(GLenum mode, GLenum baseFormat, const float f[4],
                                 const float t[4], const float c[4], float out[4]);
