// The render queue of a scene frame: (object, sort key, pass) entries from every visible
// object's pass keys, ended by a terminator (no object, key 0xFFFFFFFF), sorted ascending by key
// and walked in that order, so that passes of one group, pass number and texture set follow
// each other and shader changes are rare.
#pragma once

#include <cstdint>

class Scene;

// Rebuilds the queue from the objects' current pass keys. Entries beyond the capacity (32 per
// object on average) are dropped, the terminator always fits.
void BuildRenderQueue(Scene& scene);
// Ascending by key as unsigned numbers; equal keys in any order. Allocates nothing.
void SortRenderQueue(Scene& scene);
// Draws every entry: restore when the next entry's shader is of another kind (and at the
// terminator), SetupRepeat when an entry repeats the previous material and pass.
void WalkRenderQueue(Scene& scene, float t);
