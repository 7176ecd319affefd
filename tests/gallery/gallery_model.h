// A CPU model of what a composition shows, written from the rules of layer drawing rather than
// from the renderer: layers placed by their corner transform, solid colours and PNG images
// sampled bilinearly, the seven blend modes in 8-bit steps, the alpha test, and the Invert and
// Brightness / Contrast combiner arithmetic, and Glow's passes on a picture without mipmaps (a
// non-power-of-two image or a solid). A solid layer counts as an image of one texel of its
// colour. Anything else (other footage, nested compositions, Blur, Twirl, Noise, Glow after
// another effect or on a mipmapped image, blend mode 6) is refused with a reason, so a case that
// asks for the model cannot silently escape it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/gallery/gallery.h"

// The picture at time t, and which pixels the model vouches for (1) or leaves open (0): those
// on a layer's edge, those whose sample lies within half a texel of an image's border (where
// the wrap mode, not the model, decides), and those of a layer drawn smaller than its image
// (where mipmaps decide).
bool ModelGalleryFrame(const GalleryCase& gallery, float t, GalleryImage* picture,
                       std::vector<uint8_t>* checked, std::string* error);

// Like CompareGalleryImages over the checked pixels only.
GalleryDifference CompareModelled(const GalleryImage& actual, const GalleryImage& model,
                                  const std::vector<uint8_t>& checked, int32_t tolerance);
