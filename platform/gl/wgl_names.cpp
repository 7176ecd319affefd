// The WGL names of pixel buffers and pixel formats. The window system underneath is SDL, which
// chooses formats (multisampling included) itself, and nothing in the program draws into a
// pixel buffer, so these exist to be fetched and fail cleanly when called.
#include "platform/gl/emulated_calls.h"

const char* APIENTRY layer_wglGetExtensionsStringARB(HDC) {
  return "WGL_ARB_extensions_string";
}

HPBUFFERARB APIENTRY layer_wglCreatePbufferARB(HDC, int, int, int, const int*) { return nullptr; }

HDC APIENTRY layer_wglGetPbufferDCARB(HPBUFFERARB) { return nullptr; }

int APIENTRY layer_wglReleasePbufferDCARB(HPBUFFERARB, HDC) { return 0; }

BOOL APIENTRY layer_wglDestroyPbufferARB(HPBUFFERARB) { return 0; }

BOOL APIENTRY layer_wglQueryPbufferARB(HPBUFFERARB, int, int*) { return 0; }

BOOL APIENTRY layer_wglGetPixelFormatAttribivARB(HDC, int, int, UINT, const int*, int*) {
  return 0;
}

BOOL APIENTRY layer_wglGetPixelFormatAttribfvARB(HDC, int, int, UINT, const int*, FLOAT*) {
  return 0;
}

BOOL APIENTRY layer_wglChoosePixelFormatARB(HDC, const int*, const FLOAT*, UINT, int*,
                                            UINT* formatCount) {
  if (formatCount) *formatCount = 0;
  return 0;
}
