/*
 * Serialises a document tree into nested chunks, in the child order that ReadVae expects: preload
 * entries, then the composition, and within a layer its streams, effects and nested composition.
 * WriteVae and its helpers append to one shared byte vector through a ByteWriter, pairing each
 * Begin with an End once the children are written. A failure returns at once with the error set
 * and chunks still open, so the bytes are usable only when WriteVae returns true.
 */
#include <cstring>

#include "tools/vaec/vae_document.h"

namespace {

class ByteWriter {
 public:
  explicit ByteWriter(std::vector<uint8_t>* out) : out_(out) {}
  void Put(const void* data, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out_->insert(out_->end(), p, p + n);
  }
  void PutU32(uint32_t v) { Put(&v, 4); }
  // Sizes are patched in when the chunk ends, so children can be written in between.
  size_t Begin(uint32_t id) {
    size_t at = out_->size();
    PutU32(id);
    PutU32(0);
    return at;
  }
  // Takes the offset that Begin returned, which stays valid when the vector reallocates, as a
  // pointer would not. The size includes the 8-byte chunk header: a chunk begun at 100 with 4
  // bytes of content ends at 112, so 12 is stored at 104.
  void End(size_t at) {
    uint32_t size = static_cast<uint32_t>(out_->size() - at);
    memcpy(out_->data() + at + 4, &size, 4);
  }

 private:
  std::vector<uint8_t>* out_;
};

bool WriteStream(ByteWriter& w, const VaeStream& stream, std::string* error) {
  size_t perKey = static_cast<size_t>(stream.valuesPerKey) + 1;
  // The sign test must come first: a valuesPerKey of -1 makes perKey 0, and the modulo would then
  // divide by zero.
  if (stream.valuesPerKey < 0 || stream.keys.size() % perKey != 0) {
    *error = "stream key data is not a whole number of keys";
    return false;
  }
  size_t at = w.Begin(kChunkStream);
  VaeStreamHeader header = {stream.KeyCount(), stream.valuesPerKey};
  w.Put(&header, sizeof header);
  w.Put(stream.keys.data(), stream.keys.size() * sizeof(float));
  w.End(at);
  return true;
}

bool WriteComposition(ByteWriter& w, const VaeComposition& composition, std::string* error) {
  size_t at = w.Begin(kChunkComposition);
  w.Put(&composition.record, sizeof composition.record);
  for (const VaeLayer& layer : composition.layers) {
    size_t layerAt = w.Begin(kChunkLayer);
    w.Put(&layer.record, sizeof layer.record);
    for (const VaeStream& stream : layer.streams) {
      if (!WriteStream(w, stream, error)) return false;
    }
    for (const VaeEffect& effect : layer.effects) {
      size_t effectAt = w.Begin(kChunkEffect);
      w.Put(&effect.record, sizeof effect.record);
      for (const VaeStream& stream : effect.streams) {
        if (!WriteStream(w, stream, error)) return false;
      }
      w.End(effectAt);
    }
    // Has to follow the effects, because the reader looks for a nested composition only after
    // them.
    if (layer.nested && !WriteComposition(w, *layer.nested, error)) return false;
    w.End(layerAt);
  }
  w.End(at);
  return true;
}

}  // namespace

bool WriteVae(const VaeDocument& document, std::vector<uint8_t>* bytes, std::string* error) {
  bytes->clear();
  ByteWriter w(bytes);
  size_t root = w.Begin(document.rootId);
  w.Put(&document.header, sizeof document.header);
  for (const VaePreload& item : document.preload) {
    // The comparison is >= because the terminator needs a byte of the limit too. An embedded zero
    // is refused since it would end the name early on reading.
    if (item.file.size() >= static_cast<size_t>(kVaeMaxName) || item.file.find('\0') != std::string::npos) {
      *error = "preload file name \"" + item.file.substr(0, 40) + "...\" does not fit in 259 bytes";
      return false;
    }
    size_t at = w.Begin(kChunkPreload);
    w.Put(&item.record, sizeof item.record);
    w.Put(item.file.c_str(), item.file.size() + 1);
    w.End(at);
  }
  if (document.composition && !WriteComposition(w, *document.composition, error)) return false;
  w.End(root);
  return true;
}
