// Entry points of the GL layer, fetched by name as a driver's would be.
#pragma once

// Returns the layer's own implementation for every emulated GL or WGL name, the driver's
// entry point for every other name it has, and null for a name nobody provides.
void* glLayerGetProcAddress(const char* name);
