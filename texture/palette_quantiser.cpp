#include "texture/palette_quantiser.h"

#include "texture/texture.h"

// The quantiser itself is not written yet. Until it is, normal maps stay 24-bit records and are
// uploaded unpalettised: correct pictures at three times the memory, which the usage report
// shows.
void palettise(Texture*) {}
