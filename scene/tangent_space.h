// Tangent spaces for bump mapping: at every working vertex a tangent and a binormal that
// follow the directions in which texture channel 0 grows, computed from the current vertices
// and faces. The normal is normalised in place on the way.
//
// Each face corner solves e1 = du1 t + dv1 b, e2 = du2 t + dv2 b dividing by the larger of
// |du1| and |dv1|, which keeps the result stable when one of them is close to 0. Corners that
// give no finite direction (no texture change along their first edge) add nothing; a vertex
// left without any direction gets a tangent across its normal, so no value is ever NaN.
#pragma once

struct SceneObject;

void ComputeTangentSpaces(SceneObject& object);
