// The matrices NV vertex programs track, as the driver holds them now. Draws read tracked
// rows through ARB state bindings; these copies serve the rows that tracking leaves behind,
// vertex state programs and queries.
#pragma once

#include "platform/gl/vertex_program_translator.h"

// The four rows of t's matrix with its transform applied, top row first, as NV loads them
// into c[]. Needs the GL context; leaves the matrix mode and active texture unit as they were.
void VertexProgramTrackedRows(const VpTrack& t, float rows[4][4]);
