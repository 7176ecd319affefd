// Walks a whole composition file the way the player's loader does, then checks that what was
// read survives the JSON description and the writer unchanged. Seed it with vaec output:
//   for f in fuzz/chunk_reader/seeds/*.json; do vaec c $f seeds/$(basename $f .json).vae; done
//   fuzz_chunk_reader corpus seeds -close_fd_mask=1 -max_len=8192
// (-close_fd_mask=1 silences the reader's warnings).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "composition/chunk_reader.h"
#include "tools/vaec/vae_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ChunkReader reader;
  if (!reader.OpenBuffer(data, static_cast<uint32_t>(size))) return 0;
  VaeDocument document;
  std::vector<std::string> warnings;
  if (!ReadVae(reader, &document, &warnings)) abort();

  std::vector<uint8_t> bytes;
  std::string error;
  if (!WriteVae(document, &bytes, &error)) abort();
  std::string text = FormatVaeJson(DocumentToJson(document));
  std::vector<uint8_t> compiled;
  if (!CompileVaeJson(text, &compiled, &error, nullptr, {.refuseMistakes = false})) abort();
  if (compiled != bytes) abort();
  // A file that read without a warning (other than about its version) is one vaec
  // reproduces byte for byte.
  bool lossless = true;
  for (const std::string& w : warnings) lossless = lossless && w.rfind("version ", 0) == 0;
  if (lossless && (bytes.size() != size || memcmp(bytes.data(), data, size) != 0)) abort();
  return 0;
}
