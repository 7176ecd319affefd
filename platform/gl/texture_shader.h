// NV_texture_shader state: the per-unit shader operation, cull modes, previous-texture input
// and unsigned dot-product mapping, set through glTexEnv with GL_TEXTURE_SHADER_NV, and the
// consistency rules of the extension text. Drawing with texture shaders on goes through the
// fragment program built with the combiners (fragment_program_cache.h).
//
// The operations carried into the program are NONE, TEXTURE_1D, TEXTURE_2D,
// TEXTURE_RECTANGLE_NV, TEXTURE_CUBE_MAP, PASS_THROUGH_NV, CULL_FRAGMENT_NV, DOT_PRODUCT_NV,
// DOT_PRODUCT_REFLECT_CUBE_MAP_NV and DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV (the eye
// vector is the unit's GL_CONST_EYE_NV). Every other operation is accepted and queried as the
// text says but runs as an inconsistent stage does, as NONE. Consistency follows the rules of
// the text: the inter-stage ones (previous inputs, the two dot products before a reflection)
// and the target ones (a stage sampling a missing or incomplete texture is not consistent,
// and GL_SHADER_CONSISTENT_NV says so). With the combiners off the texture environment of each
// unit is generated after its stage for GL_MODULATE, GL_REPLACE, GL_ADD, GL_DECAL and
// GL_BLEND by the fetched texture's base format, with the amended tables of the text (DECAL
// passes luminance and intensity textures' fragments through, ADD and BLEND treat intensity
// alpha like its colour); other modes are treated as GL_MODULATE.
#pragma once

#include "platform/gl/layer_state.h"

void ResetTextureShaderUnit(TextureUnitState& unit);

// glTexEnv*(GL_TEXTURE_SHADER_NV, pname, ...) for the active unit; the vector forms take
// TextureShaderEnvCount(pname) values.
void TextureShaderEnv(GLenum pname, double value);
void TextureShaderEnvv(GLenum pname, const double* values);
int TextureShaderEnvCount(GLenum pname);
// glGetTexEnv*(GL_TEXTURE_SHADER_NV, pname, ...) for the active unit; returns the value count.
int TextureShaderGetEnv(GLenum pname, double* values);

// The operation each unit runs with: its own when the stage is consistent, else GL_NONE.
// unitOps receives kLayerTextureUnits entries. Asks the driver about the bound textures.
void TextureShaderEffectiveOperations(const LayerState& state, GLenum* unitOps);
