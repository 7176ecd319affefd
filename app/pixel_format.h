// The two pixel formats of the window: the standard one, described as a descriptor, and the
// advanced one (multisampled), asked of the ARB pixel-format entry point as an attribute list.
// On SDL a format is a set of GL attributes given before the window is made; the number printed
// for a format is the driver's own id of the framebuffer configuration the context got.
#pragma once

#include <cstdint>

struct PixelFormatRequest {
  int32_t colourBits = 32;
  int32_t alphaBits = 0;
  int32_t depthBits = 0;
  int32_t stencilBits = 0;
  bool doubleBuffer = true;
  int32_t sampleBuffers = 0;
  int32_t samples = 0;
};

// The standard descriptor for `bits` and the window flags.
PixelFormatRequest StandardPixelFormat(int32_t bits, uint32_t flags);
// The advanced format's integer attributes (name, value pairs, then a 0), at most 32 ints.
// Returns the number of ints written before the terminating 0.
int AdvancedPixelFormatAttributes(uint32_t flags, int32_t* attributes);
// The format those attributes ask for.
PixelFormatRequest AdvancedPixelFormat(uint32_t flags);
// Asks the ARB choose-pixel-format entry point for one format with those attributes; prints
// "Extended pixel format: ..." and returns the format, or 0 when there is none.
int32_t ChooseAdvancedPixelFormat(uint32_t flags);
// Hands the request to SDL for the next window.
void ApplyPixelFormat(const PixelFormatRequest& format);
// The driver's id of the framebuffer configuration of the current context (EGL or GLX); 0 when
// neither reports one.
int32_t CurrentPixelFormatId();
