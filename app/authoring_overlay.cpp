/*
 * Feeds window events to Dear ImGui and, for each frame drawn while the panel is visible, builds
 * one auto-sized window and lays it over the picture. The constructor starts the SDL and OpenGL
 * backends, and its result gates the rest: without it events are dropped and nothing is drawn.
 * HandleEvent also remembers where the pointer last was, which Draw falls back on. Draw only reads
 * the composition and hands a scrubbed time back to its caller, who has to do the seeking.
 */
#include "app/authoring_overlay.h"

#include <SDL2/SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_sdl.h>

#include <cstdio>

#include "composition/composition.h"
#include "composition/layer.h"
#include "footage/blend_mode.h"
#include "footage/footage.h"
#include "platform/gl/gl.h"

namespace {

// By blend mode, kBlendNormal to kBlendKeepFunction.
const char* const kBlendNames[] = {"normal", "normal", "additive", "multiply", "subtractive", "screen", "previous"};

// The overlay's own drawing: fixed-function GL on unit 0 alone. Everything is pushed through
// the layer first, so its emulated state comes back with the rest; the empty draw lets the
// layer take its programs off the driver before the backend draws past it.
void DrawThroughLayer(ImDrawData* data) {
  // Starts at 1 so that unit 0 is still handled should the query leave the value alone.
  GLint units = 1;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  glDisable(GL_REGISTER_COMBINERS_NV);
  glDisable(GL_TEXTURE_SHADER_NV);
  glDisable(GL_VERTEX_PROGRAM_NV);
  glDisable(GL_FOG);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_COLOR_SUM);
  glDisable(GL_COLOR_LOGIC_OP);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // Counts down so that unit 0 is the active one when the loop ends: with 4 units it visits 3, 2,
  // 1, 0. The texture matrix below and the backend's drawing depend on that.
  for (GLint unit = units - 1; unit >= 0; --unit) {
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_3D);
    glDisable(GL_TEXTURE_CUBE_MAP);
    glDisable(GL_TEXTURE_RECTANGLE_NV);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
    glDisable(GL_TEXTURE_GEN_Q);
  }
  glClientActiveTexture(GL_TEXTURE0);
  glMatrixMode(GL_TEXTURE);
  // The attribute stack saves the matrix mode but not the matrices, so the texture matrix of unit
  // 0 is kept by hand.
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glDrawArrays(GL_POINTS, 0, 0);
  ImGui_ImplOpenGL2_RenderDrawData(data);
  // Has to come before glPopAttrib, which may make another unit active; the pop would then hit the
  // wrong matrix stack.
  glMatrixMode(GL_TEXTURE);
  glPopMatrix();
  glPopClientAttrib();
  glPopAttrib();
}

void LayerLine(int index, const Layer& layer) {
  char what[64];
  switch (layer.type) {
    case kLayerSolid:
      // The lowest byte is printed first: a color of 0x40FF8020 reads "#2080ff40".
      std::snprintf(what, sizeof what, "solid #%02x%02x%02x%02x", layer.color & 0xFF, layer.color >> 8 & 0xFF,
                    layer.color >> 16 & 0xFF, layer.color >> 24);
      break;
    case kLayerFootage:
      std::snprintf(what, sizeof what, "footage %i", layer.footage ? layer.footage->id : -1);
      break;
    case kLayerComposition:
      std::snprintf(what, sizeof what, "composition");
      break;
    default:
      std::snprintf(what, sizeof what, "type %i", layer.type);
      break;
  }
  // A mode outside the table's range must not index it and is listed as normal.
  const bool named = layer.blendMode >= kBlendNormal && layer.blendMode <= kBlendKeepFunction;
  const char* blend = named ? kBlendNames[layer.blendMode] : "normal";
  ImGui::Text("%2i  %-16s %-11s %7.2f .. %7.2f  opacity %.2f", index, what, blend, double(layer.start), double(layer.end),
              double(layer.opacity));
}

}  // namespace

AuthoringOverlay::AuthoringOverlay(SDL_Window* window) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // No imgui.ini beside the composition: the panel keeps no state between runs.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  // The OpenGL backend is started only once the SDL one is up; started_ needs both.
  started_ = ImGui_ImplSDL2_InitForOpenGL(window, SDL_GL_GetCurrentContext()) && ImGui_ImplOpenGL2_Init();
}

AuthoringOverlay::~AuthoringOverlay() {
  // The backends keep their state in the ImGui context, so they go first. The context exists even
  // when they failed to start, hence its destruction outside the condition.
  if (started_) {
    ImGui_ImplOpenGL2_Shutdown();
    ImGui_ImplSDL2_Shutdown();
  }
  ImGui::DestroyContext();
}

void AuthoringOverlay::HandleEvent(const SDL_Event& event) {
  if (!started_) return;
  ImGui_ImplSDL2_ProcessEvent(&event);
  if (event.type == SDL_MOUSEMOTION) {
    hasPointer_ = true;
    pointerX_ = float(event.motion.x);
    pointerY_ = float(event.motion.y);
  } else if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
    hasPointer_ = true;
    pointerX_ = float(event.button.x);
    pointerY_ = float(event.button.y);
  } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_LEAVE) {
    // With the pointer outside the window, Draw must not put it back over the panel.
    hasPointer_ = false;
  }
}

bool AuthoringOverlay::Draw(const OverlayFrame& frame, float* seekTo) {
  if (!visible_ || !started_) return false;
  ImGui_ImplOpenGL2_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  // This backend asks SDL for the pointer only while the window has the keyboard or mouse
  // focus, which a window without a window manager (and the offscreen driver) never gets; the
  // events carry the pointer anyway.
  ImGuiIO& io = ImGui::GetIO();
  // Must precede ImGui::NewFrame, which works out hovering and clicks from this position.
  if (hasPointer_ && !ImGui::IsMousePosValid(&io.MousePos)) io.MousePos = ImVec2(pointerX_, pointerY_);
  ImGui::NewFrame();
  bool seek = false;
  ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_Always);
  ImGui::SetNextWindowBgAlpha(0.75f);
  ImGui::Begin("Authoring (F1)", nullptr,
               ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
  const Composition* c = frame.composition;
  if (!c) {
    ImGui::Text("nothing loaded");
  } else {
    ImGui::Text("time %8.3f s   frame %i%s", double(frame.time), c->frameNumber, frame.paused ? "   paused" : "");
    // 16 ms reads as 62.5 fps; a frame time of 0 shows 0 instead of dividing by it.
    ImGui::Text("frame time %6.2f ms   %6.1f fps", double(frame.frameMs),
                frame.frameMs > 0 ? 1000.0 / double(frame.frameMs) : 0.0);
    ImGui::Text("span %.3f .. %.3f s at %.0f fps", double(c->start), double(c->end), double(c->framesPerSecond));
    float time = frame.time;
    ImGui::SetNextItemWidth(420);
    // The slider edits a local copy, so *seekTo is written only when true is returned. A span
    // without length is widened to give the slider a range: 5 .. 5 becomes 5 .. 6.
    if (ImGui::SliderFloat("##scrub", &time, c->start, c->end > c->start ? c->end : c->start + 1, "%.3f s")) {
      *seekTo = time;
      seek = true;
    }
    ImGui::Separator();
    ImGui::Text("layers at this time (the first is drawn on top):");
    int shown = 0;
    for (int32_t i = 0; i < c->layers.Count(); ++i) {
      const Layer& layer = *c->layers[i];
      // The end is exclusive: of two layers that meet at 4.0 s, only the later one is listed at
      // 4.0.
      if (!layer.valid || frame.time < layer.start || frame.time >= layer.end) continue;
      LayerLine(i, layer);
      ++shown;
    }
    if (!shown) ImGui::Text("  none");
  }
  ImGui::End();
  ImGui::Render();
  DrawThroughLayer(ImGui::GetDrawData());
  return seek;
}
