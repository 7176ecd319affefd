// NV_fence: fences are GL sync objects; see fence.cpp.
#pragma once

// Forgets every fence (a new context).
void fenceReset();
