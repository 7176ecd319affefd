/*
 * Turns a chunked file into a VaeDocument tree and reports damage as warnings instead of giving
 * up; only a file shorter than one chunk header makes ReadVae return false. A single ChunkReader
 * acts as the shared cursor, so nested calls pick up wherever the caller has left it. Every
 * successful EnterChunk is paired with a LeaveChunk, and CheckRead runs just before leaving, while
 * the unread rest still belongs to the chunk in question.
 */
#include <cstdarg>
#include <cstdio>

#include "composition/chunk_reader.h"
#include "composition/layer.h"
#include "tools/vaec/vae_document.h"

namespace {

struct Walk {
  ChunkReader& reader;
  std::vector<std::string>* warnings;

  // The attribute counts the implicit this as argument 1, so the format is 2 and the variadic part
  // starts at 3. Text beyond 255 characters is cut by vsnprintf.
  void Warn(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char line[256];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    warnings->push_back(line);
  }

  // Copies raw bytes over a struct, so the record types must match the file's layout byte for
  // byte. A record that does not fit is not fatal: the walk goes on after the warning.
  void Record(void* destination, int32_t n, const char* what) {
    if (!reader.ReadBytes(destination, n)) Warn("the %s record at offset %u does not fit in its chunk; read as zeros", what, reader.Position());
  }

  // Whatever of the innermost chunk was not read is what the tree cannot hold.
  void CheckRead(const char* what) {
    uint32_t id;
    // Tried before the byte count so that a misplaced chunk is reported by its id and not just as
    // leftover bytes.
    if (reader.PeekId(&id)) {
      Warn("%s: a chunk with id %u at offset %u is not where the layout allows one; it and the rest of its parent are skipped",
           what, id, reader.Position());
    } else if (uint32_t left = reader.Remaining()) {
      Warn("%s: %u bytes at offset %u are not part of the layout; skipped", what, left, reader.Position());
    }
  }

  void Streams(std::vector<VaeStream>* streams) {
    while (reader.EnterChunk(kChunkStream)) {
      VaeStreamHeader header;
      Record(&header, sizeof header, "stream");
      VaeStream stream;
      int64_t keys = header.keyCount, values = header.valuesPerKey;
      // Negative counts must be gone before the unsigned arithmetic below, where they would turn
      // into huge numbers.
      if (keys < 0 || values < 0) {
        Warn("a stream at offset %u has %lld keys of %lld values; kept empty", reader.Position(),
             static_cast<long long>(keys), static_cast<long long>(values));
        keys = 0;
        values = values < 0 ? 0 : values;
      }
      // A key is one float plus its values, hence 4 * (values + 1) bytes. With 3 values a key
      // takes 16 bytes, so 100 remaining bytes hold 6 keys and CheckRead reports the last 4. The
      // 64-bit sum keeps the divisor from wrapping to zero.
      uint64_t fit = reader.Remaining() / (4 * (static_cast<uint64_t>(values) + 1));
      if (static_cast<uint64_t>(keys) > fit) {
        Warn("a stream at offset %u claims %lld keys, its chunk holds %llu; the player reads the rest as zeros",
             reader.Position(), static_cast<long long>(keys), static_cast<unsigned long long>(fit));
        keys = static_cast<int64_t>(fit);
      }
      stream.valuesPerKey = static_cast<int32_t>(values);
      // Sized from the clamped count, so a false keyCount cannot force an allocation larger than
      // the chunk.
      stream.keys.resize(static_cast<size_t>(keys) * (static_cast<size_t>(values) + 1));
      reader.ReadBytes(stream.keys.data(), static_cast<int32_t>(stream.keys.size() * sizeof(float)));
      CheckRead("stream");
      reader.LeaveChunk();
      streams->push_back(std::move(stream));
    }
  }

  void Composition(VaeComposition* composition) {
    Record(&composition->record, sizeof composition->record, "composition");
    while (reader.EnterChunk(kChunkLayer)) {
      VaeLayer layer;
      Record(&layer.record, sizeof layer.record, "layer");
      Streams(&layer.streams);
      while (reader.EnterChunk(kChunkEffect)) {
        VaeEffect effect;
        Record(&effect.record, sizeof effect.record, "effect");
        Streams(&effect.streams);
        CheckRead("effect");
        reader.LeaveChunk();
        layer.effects.push_back(std::move(effect));
      }
      // The type is tested first, so a composition chunk inside another kind of layer is never
      // entered and stays for CheckRead to report.
      if (layer.record.type == kLayerComposition && reader.EnterChunk(kChunkComposition)) {
        layer.nested = std::make_unique<VaeComposition>();
        // Recurses with the cursor inside the nested chunk; the inner call consumes its layers,
        // and this level leaves the chunk afterwards.
        Composition(layer.nested.get());
        reader.LeaveChunk();
      }
      CheckRead("layer");
      reader.LeaveChunk();
      composition->layers.push_back(std::move(layer));
    }
    CheckRead("composition");
  }
};

}  // namespace

bool ReadVae(ChunkReader& reader, VaeDocument* document, std::vector<std::string>* warnings) {
  *document = VaeDocument();
  // The document has already been reset, so a caller that gets false holds an empty one.
  if (reader.FileSize() < ChunkReader::kHeaderSize) return false;
  Walk walk{reader, warnings};
  document->rootId = reader.ChunkId();
  walk.Record(&document->header, sizeof document->header, "file header");
  // A different version only warns; the rest is still read with the same layout.
  if (document->header.version != kVaeVersion) {
    walk.Warn("version %d is not the player's %d", document->header.version, kVaeVersion);
  }
  while (reader.EnterChunk(kChunkPreload)) {
    VaePreload item;
    walk.Record(&item.record, sizeof item.record, "preload");
    char name[kVaeMaxName];
    if (!reader.ReadString(name, sizeof name)) {
      walk.Warn("the preload file name before offset %u has no terminator; cut to \"%s\"", reader.Position(), name);
    }
    item.file = name;
    walk.CheckRead("preload");
    reader.LeaveChunk();
    document->preload.push_back(std::move(item));
  }
  if (reader.EnterChunk(kChunkComposition)) {
    document->composition = std::make_unique<VaeComposition>();
    walk.Composition(document->composition.get());
    reader.LeaveChunk();
  } else {
    walk.Warn("no composition chunk");
  }
  walk.CheckRead("file");
  // Clipped sizes already explain a mismatch at the root, so the root is compared with the file
  // only when nothing was clipped.
  if (reader.ClipCount() > 0) {
    walk.Warn("%u chunk sizes do not fit their parents and were clipped", reader.ClipCount());
  } else if (reader.RootSize() != reader.FileSize()) {
    walk.Warn("the root chunk claims %u bytes, the file holds %u", reader.RootSize(), reader.FileSize());
  }
  return true;
}
