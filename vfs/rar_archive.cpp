// Walks the blocks of a RAR 2.0 archive, finds a member by name and extracts it. For a solid
// archive, where everything before a member must be decoded first, the decoder is kept after a
// successful call, so the next member further on in the same unchanged file is decoded from
// there instead of from the start.
//
// Every failure reads as "not found", so the file system moves on to its next search path.
// A miss is silent; a file that is no archive, or a member that is there but cannot be
// extracted (damaged, unsupported, failing its CRC), gets a "Warning: ..." line so that a
// broken demo archive can be told from a missing file. All sizes taken from headers are
// checked against the file before they are used; a member's data is never trusted to fit
// what its header claims.
#include "vfs/rar_archive.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "vfs/rar_crc32.h"
#include "vfs/rar_unpack20.h"

namespace {

constexpr int kMaxName = 259;
constexpr uint8_t kRarMarker[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
constexpr uint8_t kAltMarker[7] = {0x56, 0x6F, 0x78, 0x6C, 0x61, 0x6D, 0x21};
constexpr uint16_t kMainSolid = 0x0008;
constexpr uint16_t kFileSolid = 0x0010;
constexpr uint16_t kEncrypted = 0x0004;
constexpr uint16_t kLongBlock = 0x8000;
constexpr uint8_t kFileBlock = 0x74;
constexpr uint8_t kSubBlock = 0x77;
constexpr uint8_t kStored = 0x30;
// The most bytes one bit of packed data can yield: a 1-bit code for "repeat the last match"
// with a match of up to 260 bytes. A header claiming more than that cannot be decoded and
// would only make us allocate a buffer of its choosing.
constexpr int64_t kMaxBytesPerPackedByte = 8 * 260;

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

struct FileHeader {
  uint8_t type;
  uint16_t flags;
  int64_t start;
  int64_t dataStart;
  int64_t next;
  uint32_t packedSize;
  uint32_t unpackedSize;
  uint32_t crc;
  uint8_t version;
  uint8_t method;
  char name[kMaxName + 1];
};

// None: the file ended; Damaged: a block header that cannot be right.
enum class BlockResult { File, SubBlock, None, Damaged };

struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};

// Names compare without regard to ASCII case, and the two path separators are the same.
bool NamesMatch(const char* a, const char* b) {
  auto fold = [](unsigned char c) -> unsigned char {
    if (c == '/') return '\\';
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
  };
  for (int i = 0; i < 512; i++) {
    unsigned char ca = fold(static_cast<unsigned char>(a[i]));
    unsigned char cb = fold(static_cast<unsigned char>(b[i]));
    if (ca != cb) return false;
    if (ca == 0) return true;
  }
  return true;
}

BlockResult ReadBlock(FILE* f, int64_t fileSize, FileHeader* h) {
  for (;;) {
    int64_t start = ftello(f);
    h->start = start;
    if (start < 0 || start >= fileSize) return BlockResult::None;
    uint8_t b[32] = {};
    size_t got = fread(b, 1, sizeof(b), f);
    if (got < 7) return BlockResult::Damaged;
    uint16_t headerSize = Get16(b + 5);
    if (headerSize < 7) return BlockResult::Damaged;
    h->type = b[2];
    h->flags = Get16(b + 3);
    h->dataStart = start + headerSize;
    h->packedSize = (h->flags & kLongBlock) ? Get32(b + 7) : 0;
    h->next = h->dataStart + h->packedSize;
    if (h->type == kSubBlock) return BlockResult::SubBlock;
    if (h->type == kFileBlock) {
      uint16_t nameSize = Get16(b + 26);
      if (got < 32 || headerSize < 32 + nameSize) return BlockResult::Damaged;
      h->unpackedSize = Get32(b + 11);
      h->crc = Get32(b + 16);
      h->version = b[24];
      h->method = b[25];
      size_t take = nameSize < kMaxName ? nameSize : kMaxName;
      if (fread(h->name, 1, take, f) != take) return BlockResult::Damaged;
      h->name[take] = 0;
      return BlockResult::File;
    }
    if (fseeko(f, h->next, SEEK_SET) != 0) return BlockResult::None;
  }
}

// The member's packed data must lie inside the file, and its size must be one the data can
// produce.
bool PlausibleSizes(const FileHeader& h, int64_t fileSize) {
  if (h.dataStart + h.packedSize > fileSize) return false;
  if (h.unpackedSize > 0x7FFFFFFFu) return false;
  if (h.method == kStored) return h.unpackedSize <= h.packedSize;
  return h.unpackedSize <= (static_cast<int64_t>(h.packedSize) + 1) * kMaxBytesPerPackedByte;
}

bool VersionSupported(const FileHeader& h) { return h.version >= 13 && h.version <= 20; }

// Which file an archive path named at the time of a call: a file rewritten since is another.
struct ArchiveIdentity {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  timespec modified = {};

  bool Same(const ArchiveIdentity& o) const {
    return path == o.path && device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
  }
};

bool IdentityOf(FILE* f, const char* path, ArchiveIdentity* id) {
  struct stat st;
  if (fstat(fileno(f), &st) != 0) return false;
  *id = {path, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
  return true;
}

// The start of the first member named `name`, by headers alone: -1 when the headers run to
// the end of the file without one, -2 when the walk stops at a block it cannot read.
int64_t FindMemberStart(FILE* f, int64_t fileSize, int64_t firstBlock, const char* name) {
  if (fseeko(f, firstBlock, SEEK_SET) != 0) return -2;
  FileHeader h;
  for (;;) {
    BlockResult r = ReadBlock(f, fileSize, &h);
    if (r == BlockResult::None) return -1;
    if (r != BlockResult::File) return -2;
    if (NamesMatch(h.name, name)) return h.start;
    if (fseeko(f, h.next, SEEK_SET) != 0) return -2;
  }
}

}  // namespace

struct RarResume::State {
  ArchiveIdentity archive;
  int64_t nextBlock = 0;
  std::unique_ptr<RarUnpack20> unpack;
};

RarResume::RarResume() = default;

RarResume::~RarResume() = default;

bool IsRarMarker(const uint8_t* head) {
  return memcmp(head, kRarMarker, kRarMarkerSize) == 0 || memcmp(head, kAltMarker, kRarMarkerSize) == 0;
}

bool ExtractMember(std::unique_ptr<uint8_t[]>* data, int32_t* size, const char* memberName, const char* archivePath,
                   RarResume* resume) {
  if (!data || !size) return false;
  data->reset();
  *size = 0;
  if (!memberName || !archivePath) return false;
  if (strlen(memberName) > kMaxName || strlen(archivePath) > kMaxName) return false;

  std::unique_ptr<FILE, FileCloser> file(fopen(archivePath, "rb"));
  if (!file) return false;
  FILE* f = file.get();
  if (fseeko(f, 0, SEEK_END) != 0) return false;
  int64_t fileSize = ftello(f);
  if (fileSize < 0 || fseeko(f, 0, SEEK_SET) != 0) return false;

  uint8_t marker[7];
  uint8_t mainHeader[13];
  if (fread(marker, 1, 7, f) != 7 ||
      !IsRarMarker(marker) ||
      fread(mainHeader, 1, 13, f) != 13 || Get16(mainHeader + 5) < 13) {
    printf("Warning: %s is not a RAR archive.\n", archivePath);
    return false;
  }
  bool solidArchive = (Get16(mainHeader + 3) & kMainSolid) != 0;
  const int64_t firstBlock = 7 + static_cast<int64_t>(Get16(mainHeader + 5));

  // The window is only needed once something is decoded: most lookups of a non-solid
  // archive are misses and need none.
  std::unique_ptr<RarUnpack20> unpack;
  int64_t scanFrom = firstBlock;
  ArchiveIdentity identity;
  const bool identified = resume && solidArchive && IdentityOf(f, archivePath, &identity);
  if (solidArchive) {
    // A member that no header names needs nothing decoded to be missed (a damaged header
    // is left to the scan below, which says so).
    const int64_t start = FindMemberStart(f, fileSize, firstBlock, memberName);
    if (start == -1) return false;
    const RarResume::State* kept = resume ? resume->state.get() : nullptr;
    if (start >= 0 && identified && kept && kept->unpack && kept->archive.Same(identity) && start >= kept->nextBlock) {
      unpack = std::move(resume->state->unpack);
      scanFrom = kept->nextBlock;
    }
  }
  // Whatever this call ends in, the state kept belongs to it alone.
  if (resume) resume->state.reset();
  if (fseeko(f, scanFrom, SEEK_SET) != 0) return false;
  auto decoder = [&unpack]() -> RarUnpack20* {
    if (!unpack) unpack.reset(new (std::nothrow) RarUnpack20);
    return unpack && unpack->Ready() ? unpack.get() : nullptr;
  };

  FileHeader h;
  for (;;) {
    BlockResult r = ReadBlock(f, fileSize, &h);
    if (r == BlockResult::Damaged) printf("Warning: %s: damaged block header at offset %lld.\n", archivePath, static_cast<long long>(h.start));
    if (r != BlockResult::File) return false;
    bool wanted = NamesMatch(h.name, memberName);
    if (wanted || solidArchive) {
      if (!VersionSupported(h)) {
        printf("Warning: %s: member %s needs unpack version %d.%d; only 1.3 to 2.0 are read.\n", archivePath, h.name,
               h.version / 10, h.version % 10);
        return false;
      }
      bool empty = h.packedSize == 0 && h.unpackedSize == 0;
      if (!empty && !PlausibleSizes(h, fileSize)) {
        printf("Warning: %s: member %s has sizes that do not fit the archive.\n", archivePath, h.name);
        return false;
      }
      if (!wanted && h.method != kStored && !empty) {
        RarUnpack20* d = decoder();
        if (!d || fseeko(f, h.dataStart, SEEK_SET) != 0) return false;
        if (!d->Unpack(f, h.packedSize, h.unpackedSize, (h.flags & kFileSolid) != 0, nullptr)) {
          printf("Warning: %s: solid member %s does not decode, so nothing after it can.\n", archivePath, h.name);
          return false;
        }
      }
      if (wanted) break;
    }
    if (fseeko(f, h.next, SEEK_SET) != 0) return false;
  }

  // A member of size 0 has nothing to hand out; the file system would refuse it anyway.
  if (h.unpackedSize == 0) return false;
  std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[h.unpackedSize]);
  if (!out || fseeko(f, h.dataStart, SEEK_SET) != 0) return false;
  if (h.method == kStored) {
    if (fread(out.get(), 1, h.unpackedSize, f) != h.unpackedSize) return false;
  } else {
    RarUnpack20* d = decoder();
    if (!d) return false;
    if (!d->Unpack(f, h.packedSize, h.unpackedSize, (h.flags & kFileSolid) != 0, out.get())) {
      printf("Warning: %s: member %s does not decode (damaged%s).\n", archivePath, h.name,
             (h.flags & kEncrypted) ? ", or encrypted" : "");
      return false;
    }
  }
  RarCrc32 crc;
  if (crc.Update(0, out.get(), h.unpackedSize) != h.crc) {
    printf("Warning: %s: member %s fails its CRC-32 check (damaged%s).\n", archivePath, h.name,
           (h.flags & kEncrypted) ? ", or encrypted" : "");
    return false;
  }
  if (identified && unpack) {
    resume->state = std::make_unique<RarResume::State>();
    resume->state->archive = identity;
    resume->state->nextBlock = h.next;
    resume->state->unpack = std::move(unpack);
  }
  *data = std::move(out);
  *size = static_cast<int32_t>(h.unpackedSize);
  return true;
}
