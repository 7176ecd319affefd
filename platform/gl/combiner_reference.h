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
void referenceCombiners(const CombinerState& state, const CombinerFragment& fragment,
                        float out[4]);

// The eye reflection vector of DOT_PRODUCT_REFLECT_CUBE_MAP_NV: R = 2 (N·E) / (N·N) N − E.
void referenceReflect(const float n[3], const float e[3], float r[3]);

// The dot product of DOT_PRODUCT_NV: (s, t, r) · mapped previous RGBA result.
float referenceDotProduct(const float str[3], const float previous[4], bool expandNormal);
