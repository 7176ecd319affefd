#include "platform/gl/gl_capabilities.h"

// Filled by the window once the entry points are fetched; drawing code of every module reads them.
int32_t gMaxGeneralCombiners = 0;
int32_t gTextureUnits = 1;
