// Extraction of one member of a RAR 2.0 archive into memory.
//
// The archive is reopened and rescanned on every call. Solid archives decode every member
// before the wanted one into the window; given a RarResume, a call keeps the decoder's state
// in it, so a later member of the same unchanged file is decoded from where the last one ended.
#pragma once

#include <cstdint>
#include <memory>

// Where the last extraction from a solid archive left off: the decoder with its window as it
// stood after that member, and the block that follows it. Files are asked for in the order
// they were packed, so the next member asked for usually lies further on, and going on from
// there spares decoding every member before it again; the result is the same either way.
// Whoever extracts members one after another keeps one (the file system does).
class RarResume {
 public:
  RarResume();
  ~RarResume();
  RarResume(const RarResume&) = delete;
  RarResume& operator=(const RarResume&) = delete;

  struct State;  // rar_archive.cpp
  std::unique_ptr<State> state;
};

// On success *data holds a buffer of *size bytes with the member, and the result is true. On
// failure *data is null, *size is 0 and the result is
// false: an absent member, a corrupt archive, an unsupported method and a CRC mismatch all
// read as "not found" (the last three also print a "Warning: ..." line; an absent member is
// silent). A member of size 0 is not found either: there is nothing to hand out. Names
// match without regard to ASCII case, '/' and '\' alike. Names and paths of up to 259
// characters are accepted. resume may be null: every solid member is then decoded from the
// archive's start.
bool ExtractMember(std::unique_ptr<uint8_t[]>* data, int32_t* size, const char* memberName, const char* archivePath,
                   RarResume* resume);

// Whether the first 7 bytes of a file start an archive: the RAR marker or the alternative one
// that some packers write in its place (the blocks after it are the same).
constexpr int kRarMarkerSize = 7;
bool IsRarMarker(const uint8_t* head);
