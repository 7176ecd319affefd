// The showcase's generated pictures and textures, each drawn from a few formulas.
#pragma once

#include <string>

#include "demo/showcase/media/picture.h"

Picture TitleCard(const std::string& title, const std::string& subtitle);
// A label: text centred in 256 x 32 (small) or 512 x 64 (large) texels over transparency.
Picture Label(const std::string& text, bool large);
Picture Plasma(int size);             // interfering sine waves in saturated colours
Picture Landscape(int size);          // mountains, a low sun and its reflection on a lake
Picture Backdrop(int size);           // a grey ramp over a hue ramp, for the blend modes
Picture Orb(int size);                // a soft, colour-ringed disc with alpha falloff
Picture Star(int size);               // a five-pointed star with soft alpha edges
Picture Checker(int size, const std::string& text);  // coloured tiles with a word on them
Picture Dial(int size);               // a ring with twelve ticks, transparent elsewhere
Picture Hand(int size);               // a clock hand pointing up from the centre
Picture Bricks(int size);             // brick colour map
Picture BrickHeights(int size);       // its height map (mortar low, bricks bevelled)
Picture Detail(int size);             // fine grey grain around mid grey
Picture Marble(int size);             // veined marble
Picture SkyFace(int size, int face);  // one face of a sky cube map: 0 LF, 1 RT, 2 UP, 3 DN, 4 FR, 5 BK
Picture Holes(int size);              // grey opacity map: white plate with round holes
Picture Hatching(int size, int level);  // pen hatching of three densities: 0 sparse ... 2 dense
Picture FurSpeckles(int size);        // bright speckles on black for the fur shells
Picture LightPools(int size);         // light map: warm pools of light on a dim ground
