/*
 * Lays out the whole archive in memory, then writes it to disk in one go. BuildArchive orders the
 * members, compresses each one as its own stream or as the next stretch of a shared solid stream,
 * and puts a header before its data. A header starts with two zero bytes that SealHeader fills in,
 * so every field must be appended before that call.
 */
#include "tools/rarpack/archive_writer.h"

#include <cstdio>
#include <memory>

#include "tools/rarpack/rar20_encoder.h"
#include "vfs/rar_crc32.h"

namespace {

constexpr uint8_t kMarker[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
constexpr uint16_t kMainSolid = 0x0008;
constexpr uint16_t kFileSolid = 0x0010;
constexpr uint16_t kDictionary1M = 0x0080;
constexpr uint16_t kLongBlock = 0x8000;
constexpr uint8_t kHostWin32 = 2;
constexpr uint32_t kArchiveAttribute = 0x20;
constexpr uint8_t kUnpackVersion = 20;

void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

// A header's checksum is the low half of the CRC-32 of everything after the checksum.
void SealHeader(std::vector<uint8_t>& header, const RarCrc32& crc) {
  uint32_t c = crc.Update(0, header.data() + 2, header.size() - 2);
  header[0] = static_cast<uint8_t>(c);
  header[1] = static_cast<uint8_t>(c >> 8);
}

}  // namespace

std::vector<uint8_t> BuildArchive(const std::vector<PackMember>& members, const PackOptions& options) {
  std::unique_ptr<RarCrc32> crc(new RarCrc32);
  std::vector<uint8_t> out(kMarker, kMarker + 7);
  // Level 0 stores every member, and stored data has no compression stream to continue, so the
  // solid option has no effect there.
  bool solid = options.solid && options.level > 0;
  std::vector<uint8_t> main = {0, 0, 0x73};
  Put16(main, solid ? kMainSolid : 0);
  // The size counts the whole header, checksum included: 2 + 1 + 2 + 2 + 2 + 4 = 13 bytes.
  Put16(main, 13);
  Put16(main, 0);
  Put32(main, 0);
  SealHeader(main, *crc);
  out.insert(out.end(), main.begin(), main.end());

  RarEncodeOptions encodeOptions;
  encodeOptions.level = options.level;
  encodeOptions.multimedia = options.multimedia;
  std::unique_ptr<Rar20Encoder> solidEncoder;
  std::vector<uint8_t> stream;  // a solid archive's members, one after another
  if (solid) solidEncoder.reset(new Rar20Encoder(encodeOptions));

  // An empty member carries no data, so it cannot sit inside a solid run: unar switches to
  // each member's data before it decodes, and would read past an empty one. Empty members
  // therefore go last, as stored members outside the run.
  std::vector<const PackMember*> order;
  for (const PackMember& m : members)
    if (!solid || !m.data.empty()) order.push_back(&m);
  for (const PackMember& m : members)
    if (solid && m.data.empty()) order.push_back(&m);

  for (const PackMember* member : order) {
    const PackMember& m = *member;
    const std::vector<uint8_t>& data = m.data;
    uint32_t dataCrc = crc->Update(0, data.data(), data.size());
    std::vector<uint8_t> packed;
    uint8_t method = 0x30;
    uint16_t flags = kLongBlock | kDictionary1M;
    if (options.level > 0 && !data.empty()) {
      if (solid) {
        size_t start = stream.size();
        // The buffer may move as it grows, so the encoder is given the pointer anew for each
        // member; only offsets stay valid between calls.
        stream.insert(stream.end(), data.begin(), data.end());
        // The first member of the run has nothing to continue, so only later ones carry the flag.
        if (start > 0) flags |= kFileSolid;
        // The result is kept even when it is larger than the data, because later members may match
        // into this one through the same encoder state.
        packed = solidEncoder->EncodeMember(stream.data(), start, stream.size());
        method = static_cast<uint8_t>(0x30 + options.level);
      } else {
        Rar20Encoder encoder(encodeOptions);
        packed = encoder.EncodeMember(data.data(), 0, data.size());
        method = static_cast<uint8_t>(0x30 + options.level);
        // Data that does not shrink is kept as it is.
        if (packed.size() >= data.size()) method = 0x30;
      }
    }
    // Covers level 0, empty members and data that did not shrink; 100 bytes packed to 100 are
    // stored too.
    if (method == 0x30) packed = data;

    std::vector<uint8_t> header = {0, 0, 0x74};
    Put16(header, flags);
    // The fixed fields take 32 bytes, so a 9-character name gives 41.
    Put16(header, static_cast<uint32_t>(32 + m.name.size()));
    Put32(header, static_cast<uint32_t>(packed.size()));
    Put32(header, static_cast<uint32_t>(data.size()));
    header.push_back(kHostWin32);
    Put32(header, dataCrc);
    Put32(header, m.dosTime);
    header.push_back(kUnpackVersion);
    header.push_back(method);
    Put16(header, static_cast<uint32_t>(m.name.size()));
    Put32(header, kArchiveAttribute);
    header.insert(header.end(), m.name.begin(), m.name.end());
    SealHeader(header, *crc);
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), packed.begin(), packed.end());
  }
  return out;
}

bool WriteArchive(const char* path, const std::vector<PackMember>& members, const PackOptions& options) {
  std::vector<uint8_t> bytes = BuildArchive(members, options);
  FILE* f = fopen(path, "wb");
  if (!f) {
    printf("Error: cannot create archive %s.\n", path);
    return false;
  }
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose runs even after a short write, and its result counts because buffered bytes may fail to
  // reach the disk only then.
  ok = fclose(f) == 0 && ok;
  if (!ok) printf("Error: cannot write archive %s.\n", path);
  return ok;
}
