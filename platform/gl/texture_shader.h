// NV_texture_shader state: the per-unit shader operation, cull modes, previous-texture input
// and unsigned dot-product mapping, set through glTexEnv with GL_TEXTURE_SHADER_NV, and the
// consistency rules of the extension text. Drawing with texture shaders on goes through the
// fragment program built with the combiners (fragment_program_cache.h).
//
// The operations carried into the program are NONE, TEXTURE_1D, TEXTURE_2D,
// TEXTURE_RECTANGLE_NV, TEXTURE_CUBE_MAP, PASS_THROUGH_NV, CULL_FRAGMENT_NV, DOT_PRODUCT_NV and
// DOT_PRODUCT_REFLECT_CUBE_MAP_NV. Every other operation is accepted and queried as the text
// says but runs as an inconsistent stage does, as NONE. Consistency follows the inter-stage
// rules of the text (previous inputs, the two dot products before a reflection); whether a
// texture object is complete is left to the driver, which samples an incomplete one as black.
// With the combiners off the texture environment of each unit is generated after its stage
// for GL_MODULATE, GL_REPLACE, GL_ADD, GL_DECAL and GL_BLEND by the fetched texture's base
// format; other modes are treated as GL_MODULATE.
#pragma once

#include "platform/gl/layer_state.h"

void resetTextureShaderUnit(TextureUnitState& unit);

// glTexEnv*(GL_TEXTURE_SHADER_NV, pname, ...) for the active unit.
void textureShaderEnv(GLenum pname, double value);
void textureShaderEnvv(GLenum pname, const double* values);
// glGetTexEnv*(GL_TEXTURE_SHADER_NV, pname, ...) for the active unit; returns the value count.
int textureShaderGetEnv(GLenum pname, double* values);

// The operation each unit runs with: its own when the stage is consistent, else GL_NONE.
// unitOps receives kLayerTextureUnits entries.
void textureShaderEffectiveOperations(const LayerState& state, GLenum* unitOps);
