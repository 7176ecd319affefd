/*
 * Loads a ".vae" composition from a file or from memory into layers, footage, parameter streams
 * and effects, and maps times into its span. Load and LoadBuffer both lead to LoadFrom, which
 * allocates the working buffers, checks the version, reads the preload chunks into the footage
 * table and hands the reader to Parse. Parse runs ParseLayer for the layer chunks, and a
 * composition layer runs Parse again on a child that borrows its parent's buffers and managers.
 * Layers look up footage by id in the top composition's table, so preloading has to come first.
 * One ChunkReader is shared throughout, so each chunk entered must be left again.
 */
#include "composition/composition.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "composition/chunk_reader.h"
#include "composition/frame_size.h"
#include "composition/layer.h"
#include "footage/footage.h"
#include "footage/footage_factory.h"
#include "texture/target_renderer.h"
#include "footage/param_stream.h"
#include "footage/post_effect.h"
#include "texture/texture.h"
#include "texture/texture_manager.h"

namespace {

// The version must match exactly. The mismatch message prints it in hexadecimal, so 66 appears as
// 42.
constexpr int32_t kVersion = 66;
// Composition chunks hold layers, layers hold streams, effects and possibly a nested composition,
// and effects hold streams of their own.
constexpr uint32_t kChunkComposition = 3;
constexpr uint32_t kChunkPreload = 4;
constexpr uint32_t kChunkLayer = 6;
constexpr uint32_t kChunkStream = 7;
constexpr uint32_t kChunkEffect = 8;

// Assembles the value byte by byte, lowest first, so neither alignment nor the host's byte order
// matters. Widening before the shift keeps a high top byte from overflowing a signed int.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
int32_t I32(const uint8_t* p) { return int32_t(U32(p)); }
// Copying the bits avoids reading an integer through a float pointer: the bytes 00 00 80 3F become
// 0x3F800000, which is 1.0.
float F32(const uint8_t* p) {
  uint32_t bits = U32(p);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// Reads the stream chunk the reader is in (key count, values per key, keys). Key data that
// does not fit in the chunk reads as zeros. A count that claims more data than the whole file
// holds is cut down, so a lying count cannot make us allocate gigabytes of zeros.
std::unique_ptr<ParamStream> ReadStream(ChunkReader& reader, int32_t* keys, int32_t* valuesPerKey) {
  // ReadBytes fills with zeros first, so a chunk too short for the head gives a stream of no keys.
  uint8_t head[8];
  reader.ReadBytes(head, 8);
  int32_t k = I32(head), v = I32(head + 4);
  *keys = k;
  *valuesPerKey = v;
  std::unique_ptr<ParamStream> stream(new (std::nothrow) ParamStream);
  if (!stream) return nullptr;
  // Returns a stream with nothing allocated, not null; null is kept for running out of memory.
  if (k < 0 || v < 0) return stream;
  // Each key takes one float more than its values, so 3 keys of 4 values take 15 floats, 60 bytes.
  // The product is formed in 64 bits because two large 32-bit counts would overflow.
  int64_t floats = int64_t(k) * (int64_t(v) + 1);
  // Bounded by the stream's own chunk, not the file: a file of many streams could otherwise have
  // each of them claim the whole file.
  if (floats > int64_t(reader.Remaining()) / 4) {
    // Every key reads as zeros, and two zero keys evaluate exactly as any number of them do.
    std::printf("Warning: stream of %i keys with %i values is larger than its chunk; read as zeros.\n", k, v);
    // Limits the allocation to 2 * (4 + 1) = 10 floats whatever the counts claim. The caller's
    // copies keep the stated counts, which it prints.
    if (k > 2) k = 2;
    if (v > 4) v = 4;
  }
  if (!stream->Allocate(k, v)) return stream;
  int64_t bytes = stream->FloatCount() * 4;
  if (bytes > 0 && !reader.ReadBytes(stream->Data(), int32_t(bytes))) {
    std::memset(stream->Data(), 0, size_t(bytes));
  }
  return stream;
}

// 8 x 8 texels of the colour: enough for a Twirl's grid to have one cell.
Texture* MakeColorTexture(TextureManager* textures, uint32_t color) {
  // Without a texture manager the layer simply has no colour texture. Otherwise the result is the
  // caller's to release, which ~Composition does for its layers.
  if (!textures) return nullptr;
  constexpr int32_t kSide = 8;
  Texture* texture = textures->CreateTarget(kSide, kSide, 32, TEXTYPE_2D, false);
  uint8_t texels[kSide * kSide * 4];
  for (int32_t i = 0; i < kSide * kSide; ++i) std::memcpy(texels + 4 * i, &color, 4);  // red in the lowest byte
  texture->UploadPixels(texels, 32, kSide, kSide, false);
  return texture;
}

}  // namespace

Composition::Composition(Composition* parent) {
  // Points at the topmost composition at any depth: a child of the top takes its parent, and a
  // grandchild takes its parent's root. A set root also marks the pointers copied below as
  // borrowed, so the destructor leaves them alone.
  root = parent->root ? parent->root : parent;
  textureManager = parent->textureManager;
  window = parent->window;
  gridVertices = parent->gridVertices;
  gridIndices = parent->gridIndices;
  gridCapacity = parent->gridCapacity;
  fallbackTexture = parent->fallbackTexture;
  fileSystem = parent->fileSystem;
  sceneHost = parent->sceneHost;
}

Composition::~Composition() {
  // Layers go first because they hold plain pointers to the footage deleted after them.
  for (Layer* layer : layers) {
    if (layer->colorTexture && textureManager) textureManager->Release(layer->colorTexture);
    delete layer;
  }
  int32_t index = 0;
  for (Footage* item : footageTable) {
    if (!item->Deinit()) std::printf("Warning: footage deinit failed for footage nr %i\n", index);
    delete item;
    ++index;
  }
  delete[] visible;
  delete[] records;
  // Only the top composition frees the shared buffers and the fallback texture; a child doing so
  // would free them twice.
  if (!root) {
    delete[] gridVertices;
    delete[] gridIndices;
    if (fallbackTexture && textureManager) textureManager->Release(fallbackTexture);
    delete[] renderCache;
    delete targetRenderer;
    std::printf("composition used %i texture targets.\n", targetCount);
  }
  // The target textures stay registered with the texture manager, which frees them at exit.
}

int32_t Composition::WindowWidth() const { return window ? window->Width() : 0; }
int32_t Composition::WindowHeight() const { return window ? window->Height() : 0; }

bool Composition::Load(const char* path, bool withSound) { return LoadFrom(path, nullptr, 0, withSound); }

// Null bytes are refused here because LoadFrom takes null to mean that the name is a file to open.
bool Composition::LoadBuffer(const char* name, const void* bytes, uint32_t size, bool withSound) {
  return bytes && LoadFrom(name, bytes, size, withSound);
}

bool Composition::LoadFrom(const char* path, const void* bytes, uint32_t size, bool withSound) {
  // The flag is set only at the end of a successful load, after which a second load is refused.
  if (loaded) return false;
  renderCache = new (std::nothrow) RenderCacheEntry[kRenderCacheSize];
  cacheCount = 0;
  sound = withSound;
  gridCapacity = kGridCapacity;
  gridVertices = new (std::nothrow) float[size_t(kGridCapacity) * 4];
  gridIndices = new (std::nothrow) uint16_t[size_t(kGridCapacity) * 6];
  if (gridIndices && gridVertices) {
    // 28 bytes per unit of capacity: 4 floats are 16 bytes and 6 indices of 2 bytes are 12.
    std::printf("Allocated %ik for grid effects.\n", kGridCapacity * 28 / 1024);
  } else {
    std::printf("Could not allocate memory for grid effects.\n");
    // Either array missing means no capacity at all, so the capacity stands only when both exist.
    gridCapacity = 0;
  }
  if (!root && !fallbackTexture && textureManager) {
    fallbackTexture = textureManager->CreateTarget(4, 4, 32, TEXTYPE_2D, true);
  }

  std::printf("Loading composition: %s\n", path ? path : "");
  ChunkReader reader;
  if (bytes ? !reader.OpenBuffer(bytes, size) : !reader.OpenFile(path, fileSystem)) {
    std::printf("Could not open file.\n");
    return false;
  }
  std::printf("File size: %ibytes.\n", int(reader.FileSize()));
  uint8_t header[16];
  // If the file is too short for these 16 bytes they read as zeros, and version 0 is rejected
  // below.
  reader.ReadBytes(header, 16);
  int32_t version = I32(header), defParams = I32(header + 8);
  uint32_t flags = U32(header + 4), paramMode = U32(header + 12);
  std::printf("Defparams: %i Flags: 0x%x Parammode: 0x%x Version: 0x%x\n", defParams, flags, paramMode,
              uint32_t(version));
  if (version != kVersion) {
    std::printf("Wrong .vae file version (file: %x, player: %x)\n", uint32_t(version), uint32_t(kVersion));
    return false;
  }

  // Stops at the first chunk with another id, so just the preload chunks ahead of the composition
  // chunk are read.
  while (reader.EnterChunk(kChunkPreload)) {
    uint8_t record[16];
    reader.ReadBytes(record, 16);
    char name[260];
    // Holds at most 259 characters and the terminator. A longer name is cut, and LeaveChunk still
    // moves on to the chunk's end.
    reader.ReadString(name, sizeof name);
    int32_t footageId = I32(record);
    std::printf("  Preload: Id: %i, Size: %f*%f\n", footageId, double(F32(record + 4)), double(F32(record + 8)));
    std::printf("    File: %s\n", name);
    std::unique_ptr<Footage> footage =
        CreateFootage({fileSystem, textureManager, sound, sceneHost}, name, footageId, I32(record + 12));
    // The pointer is given up only once the table has accepted it; otherwise the unique_ptr
    // deletes the footage.
    if (footage && Root()->AddFootage(footage.get())) footage.release();
    reader.LeaveChunk();
  }

  Parse(reader);
  reader.Release();
  loaded = true;
  return true;
}

bool Composition::Parse(ChunkReader& reader) {
  if (!reader.EnterChunk(kChunkComposition)) {
    std::printf("No composition chunk found!\n");
    return false;
  }
  uint8_t record[32];
  reader.ReadBytes(record, 32);
  start = F32(record + 20);
  end = F32(record + 24);
  framesPerSecond = float(U32(record + 8));
  uid = U32(record + 28);
  std::printf("  Composition: [%f..%f] at %i fps uid %x.\n", double(start), double(end), int(U32(record + 8)), uid);

  // Ends at the first chunk that is not a layer, or when ParseLayer reports that memory ran out.
  for (int32_t index = 0; reader.EnterChunk(kChunkLayer); ++index) {
    if (!ParseLayer(reader, index)) break;
  }

  // Sized from the final layer count, so this must follow the loop. The extra element keeps the
  // size above zero for a composition without layers.
  visible = new (std::nothrow) Layer*[size_t(layers.Count()) + 1];
  records = new (std::nothrow) RenderRecord[size_t(layers.Count()) + 1];
  footageTable.ShrinkToCount();
  layers.ShrinkToCount();
  reader.LeaveChunk();
  return true;
}

// Reads the layer chunk the reader has just entered, and leaves it. False only when memory ran
// out, which ends the layer list.
bool Composition::ParseLayer(ChunkReader& reader, int32_t /*index*/) {
  uint8_t record[52];
  reader.ReadBytes(record, 52);
  auto* layer = new (std::nothrow) Layer;
  if (!layer) {
    // Left even on failure, so that the reader's stack stays balanced for the caller.
    reader.LeaveChunk();
    return false;
  }
  layer->start = F32(record);
  layer->end = F32(record + 4);
  layer->type = I32(record + 8);
  // What this means depends on the type: the colour itself for a solid, a footage id for footage.
  // A composition layer uses it only in the log.
  uint32_t source = U32(record + 12);
  layer->blendMode = I32(record + 16);
  layer->width = F32(record + 24);
  layer->height = F32(record + 28);
  layer->timeOffset = F32(record + 36);
  layer->timeStretch = F32(record + 40);
  layer->sourceOffset = F32(record + 44);
  layer->parent = this;
  std::printf("  Layer: [%f..%f] Type: %i Blend: %i Src: 0x%x\n", double(layer->start), double(layer->end),
              layer->type, layer->blendMode, source);

  switch (layer->type) {
    case kLayerSolid:
      layer->color = source;
      break;
    case kLayerFootage:
      layer->footage = FindFootage(int32_t(source));
      // An invalid layer is still parsed to its end and added to the list; the flag marks it as
      // one to ignore.
      if (!layer->footage) layer->valid = false;
      break;
    case kLayerComposition:
      break;
    default:
      std::printf("Unknown layer type (%i)!\n", layer->type);
      layer->valid = false;
      break;
  }

  // Streams carry no id of their own here: their order in the file decides which parameter they
  // drive. This loop, the effects and the nested composition must come in this order, since each
  // stops at the first chunk of another kind.
  for (int32_t i = 0; reader.EnterChunk(kChunkStream); ++i) {
    int32_t keys, perKey;
    std::unique_ptr<ParamStream> stream = ReadStream(reader, &keys, &perKey);
    std::printf("    Default stream %i. Keys: %i FPK: %i\n", i, keys, perKey);
    layer->AssignDefaultStream(i, std::move(stream));
    reader.LeaveChunk();
  }

  while (reader.EnterChunk(kChunkEffect)) {
    uint8_t idBytes[4];
    reader.ReadBytes(idBytes, 4);
    std::unique_ptr<PostEffect> effect = CreatePostEffect(I32(idBytes));
    if (!effect) {
      // Leaving the chunk also skips the streams inside it, so an unknown effect does not disturb
      // the ones after it.
      reader.LeaveChunk();
      continue;
    }
    for (int32_t i = 0; reader.EnterChunk(kChunkStream); ++i) {
      int32_t keys, perKey;
      std::unique_ptr<ParamStream> stream = ReadStream(reader, &keys, &perKey);
      std::printf("      Effect parameter stream %i. Keys: %i FPK: %i\n", i, keys, perKey);
      effect->SetStream(i, std::move(stream));
      reader.LeaveChunk();
    }
    // The context and texture manager are set before Init runs. If Init fails, the effect is still
    // kept and only a message is printed.
    effect->context = layer->parent;
    effect->textureManager = textureManager;
    if (!effect->Init()) std::printf("Init of post effect failed.\n");
    // The layer owns its effects from here; one that finds no room in the list goes now.
    if (layer->effects.Append(effect.get())) effect.release();
    reader.LeaveChunk();
  }

  // Has to follow the effect loop, because only a solid with at least one effect gets a texture.
  if (layer->type == kLayerSolid && layer->effects.Count() > 0) layer->colorTexture = MakeColorTexture(textureManager, layer->color);

  if (layer->type == kLayerComposition) {
    std::printf("Creating sub composition\n");
    auto* child = new (std::nothrow) Composition(this);
    if (child) {
      // The child reads on from the current position, inside this layer's chunk. It is attached to
      // the layer even when parsing fails.
      bool ok = child->Parse(reader);
      layer->composition = child;
      std::printf(ok ? "Done with sub composition\n" : "Done with sub composition, but error.\n");
    } else {
      layer->valid = false;
    }
  }

  // Jumps to the end of the layer chunk, whatever was left unread in it.
  reader.LeaveChunk();
  if (!AddLayer(layer)) {
    delete layer;
    return false;
  }
  if (!layer->valid) std::printf("Warning: Layer is invalid and will be ignored.\n");
  return true;
}

// Looks in the top composition's table from any depth, since preloaded footage is registered
// there. If an id occurs twice, the first entry wins; null means not found.
Footage* Composition::FindFootage(int32_t footageUid) const {
  const Composition* top = root ? root : this;
  for (Footage* item : top->footageTable) {
    if (item->id == footageUid) return item;
  }
  return nullptr;
}

// Narrows the span to what the layers cover and does not widen it. A span of 0 to 10 with layers 2
// to 5 and 4 to 8 becomes 2 to 8, while a layer from -1 to 12 would leave it at 0 to 10.
void Composition::TrimToLayers() {
  float smallestStart = end, largestEnd = start;
  for (const Layer* layer : layers) {
    if (layer->start < smallestStart) smallestStart = layer->start;
    if (layer->end > largestEnd) largestEnd = layer->end;
  }
  float s = start, e = end;
  if (smallestStart > s) start = smallestStart;
  if (largestEnd < e) end = largestEnd;
}

// Repeats the span for times past its end: with start 2 and end 10, t = 21 gives 2 + fmod(19, 8) =
// 5, and t = 10 gives 2 again. fmod keeps the sign, so a time before the start stays before it: t
// = 1 gives 1.
float Composition::MapTime(float t) const {
  // An empty span would make every time NaN; hold it at its start instead.
  if (!(end > start)) return t < start ? t : start;
  return float(double(start) + std::fmod(double(t) - double(start), double(end) - double(start)));
}

bool Composition::IsOver(float t) const { return t - start > end; }
