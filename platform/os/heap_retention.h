// Freed heap memory kept by the process instead of being handed back to the system at once.
// Drawing a frame through Mesa's llvmpipe allocates its binned triangles (tens of megabytes for
// a large scene) and frees them when the next frame begins; with the C library's default the
// top of the heap went back to the system each time and every page was faulted in again on the
// next frame, which cost a 100,000-triangle scene 7 ms of its main thread per frame.
#pragma once

// Call once, before the first GL context is made.
void RetainFreedHeap();
