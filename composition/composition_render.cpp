// The per-frame renderer of a composition: visible layers, footage frames, effect placement,
// one source texture per layer, effect passes, and the final compositing.
#include <algorithm>
#include <bit>
#include <cstdio>

#include "composition/composition.h"
#include "composition/layer.h"
#include "composition/layer_drawing.h"
#include "footage/blend_mode.h"
#include "footage/combiner_setups.h"
#include "footage/footage.h"
#include "footage/post_effect.h"
#include "platform/gl/gl.h"
#include "texture/target_renderer.h"
#include "texture/texture.h"
#include "texture/texture_manager.h"

namespace {

constexpr float kMinimumOpacity = 2.0f / 255.0f;
constexpr int32_t kMaxEffects = 32;  // pass masks have one bit per effect


uintptr_t Key(const void* owner) { return reinterpret_cast<uintptr_t>(owner); }

// A pass draws into the back buffer and is copied out of it, so it can never be larger than the
// window: a larger source (an image bigger than the window) is passed at the largest size of its
// own aspect that fits, and the layer then shows the whole picture at that resolution, instead
// of the copy reading outside the frame buffer and losing everything beyond the window's edge.
void FitPassToWindow(int32_t windowWidth, int32_t windowHeight, int32_t* w, int32_t* h) {
  if (*w <= windowWidth && *h <= windowHeight) return;
  if (int64_t(*w) * windowHeight >= int64_t(*h) * windowWidth) {
    *h = std::max<int32_t>(1, int32_t(int64_t(*h) * windowWidth / *w));
    *w = windowWidth;
  } else {
    *w = std::max<int32_t>(1, int32_t(int64_t(*w) * windowHeight / *h));
    *h = windowHeight;
  }
}

// Draw-time and grid effects followed by another effect run as passes: the source drawn through
// the effect over the pass's region, replacing what the back buffer held there (the region is
// cleared, blending is off), so the next effect gets the filtered picture with its coverage.
// The layer's blend mode and opacity apply once, when the layer itself is drawn.
void BeginReplacingPass(int32_t w, int32_t h) {
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, w, h);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glActiveTextureARB(GL_TEXTURE0_ARB);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void DrawTimePass(PostEffect* effect, Texture* source, float x1, float y1) {
  effect->BeginDraw(source, 0);
  glDisable(GL_BLEND);
  glColor4f(1, 1, 1, 1);
  glSecondaryColor3fEXT(0, 0, 0);
  TexCoordScale extent = source->CoordScale();
  const float noOffsets[4][2] = {};
  DrawFourUnitQuad(x1, y1, extent.s, extent.t, noOffsets);
  effect->EndDraw(source, 0);
}

void GridPass(Composition& owner, PostEffect* effect, Texture* source, float x1, float y1) {
  source->Bind(0);
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_REGISTER_COMBINERS_NV);
  DrawBentGrid(owner, *effect, *source, {-1, -1}, {x1, -1}, {-1, y1}, 1);
  source->Unbind(0);
}

}  // namespace

bool Composition::SilentWhileWarming(Footage* footage) const {
  const Composition* top = root ? root : this;
  return top->warmingUp && footage->Kind() == kFootageAudio;
}

void Composition::Render(float t) {
  Composition* top = Root();
  if (!root) {
    ++frameNumber;
    cacheCount = 0;
  } else {
    frameNumber = root->frameNumber;
  }
  takenFromCache = false;
  const int64_t acquiredBefore = top->targetAcquisitions;
  const int32_t cachedBefore = top->cacheCount;

  visibleCount = 0;
  const int32_t drawingPass = top->warmingUp ? top->warmUpPass : 0;
  for (int32_t i = layers.Count() - 1; i >= 0; --i) {
    Layer* layer = layers[i];
    if (!layer->valid || !(layer->start <= t && t < layer->end)) continue;
    if (drawingPass && layer->warmedInPass == drawingPass) continue;
    layer->Update(t);
    if (layer->opacity < kMinimumOpacity || layer->scaleX == 0 || layer->scaleY == 0) continue;
    visible[visibleCount++] = layer;
    layer->warmedInPass = drawingPass;
  }

  for (int32_t i = 0; i < visibleCount; ++i) {
    Layer* layer = visible[i];
    if (layer->type == kLayerFootage && !SilentWhileWarming(layer->footage)) {
      layer->footage->BeginFrame(frameNumber, t, layer->localTime);
    }
  }
  for (int32_t i = 0; i < visibleCount; ++i) ClassifyEffects(visible[i], records[i], t);
  // Sources and passes use the frame buffer as scratch, so they are made before the layers are
  // drawn, and every layer drawn from a target holds it until then. Past a batch of targets,
  // the picture so far is kept in a target of its own while the next batch makes its sources,
  // and drawn back before that batch is drawn over it: a frame holds at most a batch of
  // targets however many layers it has.
  Texture* composite = nullptr;
  for (int32_t first = 0; first < visibleCount;) {
    const int32_t last = BatchEnd(first);
    const int32_t cached = top->cacheCount;
    const int64_t acquired = top->targetAcquisitions;
    for (int32_t i = first; i < last; ++i) ProduceSource(visible[i], records[i], t);
    for (int32_t i = first; i < last; ++i) {
      if (records[i].passMask && records[i].source) RunPasses(visible[i], records[i]);
    }
    BeginComposite(composite);
    for (int32_t i = first; i < last; ++i) DrawLayer(*visible[i], records[i]);
    glDisable(GL_BLEND);
    first = last;
    if (first < visibleCount) {
      // What the batch's targets held is drawn: they serve the next batch, and the cache
      // entries made from them go.
      top->ReleaseTargetsSince(acquired);
      top->cacheCount = cached;
      composite = Capture(WindowWidth(), WindowHeight(), Key(visible), kTargetThisFrame, 32);
    }
  }
  if (visibleCount == 0) BeginComposite(nullptr);

  if (top == this) {
    EndFrames(t);
    ReleaseTargets();
  } else {
    // The parent keeps this composition's picture in a target of its own, acquired before: what
    // its layers were made from serves the next nested composition, however many follow.
    top->ReleaseTargetsSince(acquiredBefore);
    top->cacheCount = cachedBefore;
  }
}

int32_t Composition::BatchEnd(int32_t first) const {
  const int32_t limit = (root ? root : this)->targetsPerBatch;
  int32_t holding = 0;
  for (int32_t i = first; i < visibleCount; ++i) {
    const Layer* layer = visible[i];
    const int32_t kind = layer->type == kLayerFootage ? layer->footage->Kind() : -1;
    // A target for the source, and one for each pass.
    const bool sourceTarget = layer->type == kLayerComposition || kind == kFootageScene || kind == kFootageVideo;
    const int32_t held = (sourceTarget ? 1 : 0) + std::popcount(records[i].passMask);
    holding += held;
    if (held > 0 && holding > limit && i > first) return i;
  }
  return visibleCount;
}

void Composition::BeginComposite(Texture* composite) {
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_DEPTH_TEST);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glActiveTextureARB(GL_TEXTURE0_ARB);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  if (!composite) return;
  // Texel for pixel, replacing: the picture comes back exactly as it was copied.
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_REGISTER_COMBINERS_NV);
  glColor4f(1, 1, 1, 1);
  glSecondaryColor3fEXT(0, 0, 0);
  composite->Bind(0);
  TexCoordScale extent = composite->CoordScale();
  const float noOffsets[4][2] = {};
  DrawFourUnitQuad(1, 1, extent.s, extent.t, noOffsets);
  composite->Unbind(0);
}

void Composition::EndFrames(float t) {
  for (int32_t i = 0; i < visibleCount; ++i) {
    Layer* layer = visible[i];
    if (layer->type == kLayerFootage) {
      if (!SilentWhileWarming(layer->footage)) layer->footage->EndFrame(frameNumber, t, layer->localTime);
    } else if (layer->type == kLayerComposition && !layer->composition->takenFromCache) {
      layer->composition->EndFrames(layer->localTime);
    }
  }
}

void Composition::ClassifyEffects(Layer* layer, RenderRecord& record, float t) {
  record = RenderRecord{};
  int32_t count = layer->effects.Count();
  if (count > kMaxEffects) count = kMaxEffects;
  int32_t kinds[kMaxEffects];
  bool active[kMaxEffects];
  for (int32_t j = 0; j < count; ++j) {
    PostEffect* effect = layer->effects[j];
    effect->Update(t);
    active[j] = !effect->IsOff();
    kinds[j] = effect->Kind();
  }
  // What follows an effect decides whether it can be folded into the final draw: a draw-time
  // effect needs every later one to be a grid (at most one) or nothing; a grid effect needs
  // every later one to be draw-time (at most one) or nothing.
  auto onlyFollowedBy = [&](int32_t j, int32_t allowed) {
    int32_t seen = 0;
    for (int32_t k = j + 1; k < count; ++k) {
      if (!active[k] || kinds[k] == 0) continue;
      if (kinds[k] != allowed || ++seen > 1) return false;
    }
    return true;
  };
  bool first = true;
  for (int32_t j = 0; j < count; ++j) {
    if (!active[j]) continue;
    PostEffect* effect = layer->effects[j];
    switch (kinds[j]) {
      case kEffectDrawTime:
        if (onlyFollowedBy(j, kEffectGrid)) {
          record.drawEffect = effect;
        } else {
          record.passMask |= 1u << j;
        }
        break;
      case kEffectTexturePass:
        record.passMask |= 1u << j;
        break;
      case kEffectGrid:
        if (onlyFollowedBy(j, kEffectDrawTime)) {
          record.gridEffect = effect;
        } else {
          record.passMask |= 1u << j;
        }
        break;
      case kEffectFeedback:
        if (first && layer->type == kLayerFootage && layer->footage->Kind() == kFootageScene) {
          record.feedbackEffect = effect;
        } else {
          record.passMask |= 1u << j;
        }
        break;
      default:
        break;
    }
    first = false;
  }
}

void Composition::ProduceSource(Layer* layer, RenderRecord& record, float t) {
  Composition* top = Root();
  int32_t w = WindowWidth(), h = WindowHeight();
  if (layer->type == kLayerSolid) {
    record.source = layer->colorTexture;
  } else if (layer->type == kLayerFootage) {
    Footage* footage = layer->footage;
    switch (footage->Kind()) {
      case kFootageImage:
        record.source = footage->GetTexture(t, layer->localTime);
        break;
      case kFootageScene: {
        if (!record.feedbackEffect) {
          record.source = top->CacheFind(Key(footage), layer->localTime);
          if (record.source) break;
        }
        footage->Render(t, layer->localTime, &w, &h);
        if (record.feedbackEffect) {
          record.feedbackEffect->OverlayPrevious(PreviousTarget(Key(layer)), &w, &h);
        }
        // The feedback effect reads this picture back next frame.
        record.source = Capture(w, h, Key(layer), record.feedbackEffect ? kTargetNextFrame : kTargetThisFrame);
        if (!record.feedbackEffect) top->CacheAdd(Key(footage), layer->localTime, record.source);
        break;
      }
      case kFootageVideo: {
        const uint8_t* pixels;
        int32_t fw, fh, bits;
        footage->GetFrame(t, layer->localTime, &pixels, &fw, &fh, &bits);
        if (pixels) record.source = UploadTarget(pixels, fw, fh, bits, Key(layer));
        break;
      }
      default:
        break;
    }
  } else if (layer->type == kLayerComposition) {
    Composition* nested = layer->composition;
    record.source = top->CacheFind(nested->uid, layer->localTime);
    if (record.source) {
      nested->takenFromCache = true;
    } else {
      // Drawn straight into its target where the driver can, else into the frame buffer and
      // copied: the copy makes the rasteriser finish everything before it.
      Texture* target = AcquireTarget(w, h, 24, Key(nested), kTargetThisFrame);
      if (!top->targetRenderer) top->targetRenderer = new TargetRenderer;
      bool direct = top->targetRenderer->Begin(target, w, h);
      nested->Render(layer->localTime);
      if (direct) {
        top->targetRenderer->End();
      } else {
        target->CopyFramebuffer(24, w, h);
      }
      record.source = target;
      top->CacheAdd(nested->uid, layer->localTime, record.source);
    }
  }
}

void Composition::RunPasses(Layer* layer, RenderRecord& record) {
  int32_t count = layer->effects.Count();
  if (count > kMaxEffects) count = kMaxEffects;
  for (int32_t j = 0; j < count; ++j) {
    if (!(record.passMask & (1u << j))) continue;
    PostEffect* effect = layer->effects[j];
    Texture* source = record.source;
    int32_t w, h;
    source->Size(&w, &h);
    FitPassToWindow(WindowWidth(), WindowHeight(), &w, &h);
    int32_t kind = effect->Kind();
    if (kind == kEffectDrawTime || kind == kEffectGrid) {
      BeginReplacingPass(w, h);
      float x1 = 2.0f * float(w) / float(WindowWidth()) - 1, y1 = 2.0f * float(h) / float(WindowHeight()) - 1;
      if (kind == kEffectDrawTime) {
        DrawTimePass(effect, source, x1, y1);
      } else {
        GridPass(*this, effect, source, x1, y1);
      }
    } else {
      source->Bind(0);
      SetBlend(layer->blendMode);
      if (kind == kEffectFeedback) {
        effect->FeedbackPass(PreviousTarget(Key(effect)), source, &w, &h);
      } else if (kind == kEffectTexturePass) {
        effect->TexturePass(source, &w, &h);
      }
      source->Unbind(0);
      ResetBlend(layer->blendMode);
    }
    // Only a feedback effect reads its last picture back; every other pass's target is free
    // again once the frame is drawn. The feedback effect's one target is the picture it has
    // just read: the copy replaces it only after the draw that read it.
    int32_t bits = source->bitsPerPixel;
    Texture* target = AcquireTarget(w, h, bits, Key(effect), kind == kEffectFeedback ? kTargetNextFrame : kTargetThisFrame);
    target->CopyFramebuffer(bits, w, h);
    record.source = target;
  }
}

void Composition::PrebuildTargets(int32_t n) {
  Composition* top = Root();
  for (int32_t i = 0; i < n; ++i) {
    Texture* texture = nullptr;
    const int32_t index = top->NewTarget(WindowWidth(), WindowHeight(), 24, 0, kTargetThisFrame, &texture);
    if (index < 0) return;
    top->targetPool.Give(top->targets, index);
  }
}

int32_t Composition::NewTarget(int32_t width, int32_t height, int32_t bits, uintptr_t owner, TargetLife life,
                               Texture** texture) {
  ++targetCount;
  std::printf("New texture target built: %i*%i at %ibpp for %x %s\n", width, height, bits, uint32_t(owner),
              life == kTargetNextFrame ? "[bufferd]" : "[single]");
  TextureTarget target;
  target.texture = textureManager->CreateTarget(width, height, bits, TEXTYPE_NXM, false);
  *texture = target.texture;
  if (!targets.Append(target)) return -1;
  return targets.Count() - 1;
}

Texture* Composition::AcquireTarget(int32_t width, int32_t height, int32_t bits, uintptr_t owner,
                                    TargetLife life) {
  Composition* top = Root();
  if (top != this) return top->AcquireTarget(width, height, bits, owner, life);
  int32_t index = targetPool.Owned(targets, owner);
  if (index < 0) index = targetPool.TakeFree(targets, owner);
  if (index < 0) {
    Texture* texture = nullptr;
    index = NewTarget(width, height, bits, owner, life, &texture);
    if (index < 0) return texture;
  }
  targetPool.Own(targets, owner, index);
  TextureTarget& chosen = targets[index];
  chosen.acquisition = targetAcquisitions++;
  chosen.lastUse = frameNumber;
  chosen.life = life;
  return chosen.texture;
}

Texture* Composition::PreviousTarget(uintptr_t owner) {
  Composition* top = Root();
  if (top != this) return top->PreviousTarget(owner);
  int32_t index = targetPool.Owned(targets, owner);
  return index >= 0 && targets[index].lastUse == frameNumber - 1 ? targets[index].texture : nullptr;
}

void Composition::ReleaseTargetsSince(int64_t acquisition) {
  for (int32_t i = 0; i < targets.Count(); ++i) {
    const TextureTarget& target = targets[i];
    if (target.owned && target.life == kTargetThisFrame && target.acquisition >= acquisition) targetPool.Give(targets, i);
  }
}

void Composition::ReleaseTargets() {
  for (int32_t i = 0; i < targets.Count(); ++i) {
    const TextureTarget& target = targets[i];
    if (target.owned && (target.life == kTargetThisFrame || target.lastUse < frameNumber)) targetPool.Give(targets, i);
  }
}

Texture* Composition::Capture(int32_t width, int32_t height, uintptr_t owner, TargetLife life, int32_t bits) {
  if (width == -1) width = WindowWidth();
  if (height == -1) height = WindowHeight();
  Texture* texture = AcquireTarget(width, height, bits, owner, life);
  texture->CopyFramebuffer(bits, width, height);
  return texture;
}

Texture* Composition::CaptureDefault(int32_t width, int32_t height) {
  return Capture(width, height, ~uintptr_t(0));
}

Texture* Composition::UploadTarget(const uint8_t* pixels, int32_t width, int32_t height, int32_t bits,
                                   uintptr_t owner) {
  Texture* texture = AcquireTarget(width, height, bits, owner, kTargetThisFrame);
  // Frames in memory come from video decoding, whose rows are packed blue, green, red.
  texture->UploadPixels(pixels, bits, width, height, true);
  return texture;
}

Texture* Composition::CacheFind(uintptr_t key, float time) {
  for (int32_t i = 0; i < cacheCount; ++i) {
    RenderCacheEntry& entry = renderCache[i];
    if (entry.key == key && entry.time == time) {
      ++entry.uses;
      return entry.texture;
    }
  }
  return nullptr;
}

void Composition::CacheAdd(uintptr_t key, float time, Texture* texture) {
  if (!renderCache || cacheCount >= kRenderCacheSize || key == 0 || !texture) return;
  renderCache[cacheCount++] = RenderCacheEntry{key, time, 0, texture};
}
