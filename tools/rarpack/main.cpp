// rarpack: writes RAR 2.0 archives for the player's "@" search paths, lists them, and
// extracts members through the player's own archive reader.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "tools/rarpack/archive_listing.h"
#include "tools/rarpack/archive_writer.h"
#include "vfs/rar_archive.h"

namespace {

void PrintHelp() {
  printf(
      "Usage:\n"
      "  rarpack c [-m0..-m5] [-s] [-mm] ARCHIVE FILES...  create an archive\n"
      "  rarpack l ARCHIVE                                 list the members\n"
      "  rarpack x [-o DIR] ARCHIVE [MEMBERS...]           extract (all members when none are named)\n"
      "Options of c:\n"
      "  -m0 stored, -m1 fastest ... -m5 best (default -m3)\n"
      "  -s  solid: every member continues the previous one's dictionary\n"
      "  -mm multimedia: code audio-like data through the audio predictor where it pays\n"
      "Members are stored under their bare file names, the way the player looks them up.\n");
}

// The part of a path after its last separator.
std::string BareName(const std::string& path) {
  size_t cut = path.find_last_of("/\\:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool ReadWholeFile(const char* path, std::vector<uint8_t>* data, uint32_t* dosTime) {
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  data->clear();
  uint8_t buffer[1 << 16];
  size_t got;
  while ((got = fread(buffer, 1, sizeof(buffer), f)) > 0) data->insert(data->end(), buffer, buffer + got);
  bool ok = !ferror(f);
  struct stat st;
  *dosTime = 0;
  if (fstat(fileno(f), &st) == 0) {
    struct tm t;
    localtime_r(&st.st_mtime, &t);
    if (t.tm_year >= 80)
      *dosTime = static_cast<uint32_t>((t.tm_year - 80) << 25 | (t.tm_mon + 1) << 21 | t.tm_mday << 16 |
                                       t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
  }
  fclose(f);
  return ok;
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

int Create(int argc, char** argv) {
  PackOptions options;
  int i = 0;
  for (; i < argc && argv[i][0] == '-'; i++) {
    const char* a = argv[i];
    if (strcmp(a, "-s") == 0) {
      options.solid = true;
    } else if (strcmp(a, "-mm") == 0) {
      options.multimedia = true;
    } else if (a[1] == 'm' && a[2] >= '0' && a[2] <= '5' && a[3] == 0) {
      options.level = a[2] - '0';
    } else {
      printf("Error: unknown option %s.\n", a);
      return 1;
    }
  }
  if (argc - i < 2) {
    PrintHelp();
    return 1;
  }
  const char* archive = argv[i++];
  std::vector<PackMember> members;
  for (; i < argc; i++) {
    PackMember m;
    m.name = BareName(argv[i]);
    if (m.name.empty()) {
      printf("Error: %s names no file.\n", argv[i]);
      return 1;
    }
    for (const PackMember& other : members) {
      if (SameNameIgnoringCase(other.name, m.name)) {
        printf("Error: two files are named %s; the player could reach only one.\n", m.name.c_str());
        return 1;
      }
    }
    if (!ReadWholeFile(argv[i], &m.data, &m.dosTime)) {
      printf("Error: cannot read %s.\n", argv[i]);
      return 1;
    }
    if (m.data.size() > 0x7FFFFFFFu) {
      printf("Error: %s is too large for an archive member.\n", argv[i]);
      return 1;
    }
    members.push_back(std::move(m));
  }
  return WriteArchive(archive, members, options) ? 0 : 1;
}

int List(int argc, char** argv) {
  if (argc != 1) {
    PrintHelp();
    return 1;
  }
  std::vector<ListedMember> members;
  if (!ListArchive(argv[0], &members)) return 1;
  printf("  %10s %10s  %-6s %-8s  %s\n", "Size", "Packed", "Method", "CRC-32", "Name");
  for (const ListedMember& m : members) {
    char method[8];
    if (m.method == 0x30)
      snprintf(method, sizeof(method), "stored");
    else
      snprintf(method, sizeof(method), "m%d%s", m.method - 0x30, (m.flags & 0x0010) ? "s" : "");
    printf("  %10u %10u  %-6s %08x  %s\n", m.unpackedSize, m.packedSize, method, m.crc, m.name.c_str());
  }
  return 0;
}

// Writes through a temporary file in the target's own folder and renames it over the target:
// the rename replaces whatever has the name (a symbolic link included) and never writes
// through it, and a failed write leaves no half-written file.
bool WriteReplacing(const std::string& dir, const std::string& bare, const uint8_t* data, int32_t size) {
  std::string temp = dir + "/." + bare + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  FILE* f = fdopen(fd, "wb");
  bool ok = f && (size == 0 || fwrite(data, 1, size_t(size), f) == size_t(size));
  if (f) {
    ok = fclose(f) == 0 && ok;
  } else {
    close(fd);
  }
  // mkstemp makes the file private; an extracted file gets the usual permissions.
  const mode_t mask = umask(0);
  umask(mask);
  ok = ok && chmod(temp.c_str(), 0666 & ~mask) == 0;
  ok = ok && rename(temp.c_str(), (dir + "/" + bare).c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

int Extract(int argc, char** argv) {
  std::string dir = ".";
  int i = 0;
  if (i + 1 < argc && strcmp(argv[i], "-o") == 0) {
    dir = argv[i + 1];
    i += 2;
  }
  if (i >= argc) {
    PrintHelp();
    return 1;
  }
  const char* archive = argv[i++];
  std::vector<std::string> names(argv + i, argv + argc);
  std::vector<ListedMember> members;
  if (!ListArchive(archive, &members)) return 1;
  if (names.empty())
    for (const ListedMember& m : members) names.push_back(m.name);
  // The player's reader hands out no empty members (the file system could not open one),
  // but an extracted copy of the archive should still have them.
  auto isEmptyMember = [&](const std::string& name) {
    for (const ListedMember& m : members)
      if (m.unpackedSize == 0 && (m.flags & 0x00E0) != 0x00E0 && SameNameIgnoringCase(m.name, name)) return true;
    return false;
  };
  int failures = 0;
  // Members in archive order: each solid one goes on from where the one before ended.
  RarResume resume;
  for (const std::string& name : names) {
    // A member's name may come from the archive: only its bare name is ever written, so no
    // archive can place a file outside the target directory.
    std::string bare = BareName(name);
    if (bare.empty() || bare == "." || bare == "..") {
      printf("Warning: skipped member \"%s\": no usable file name.\n", name.c_str());
      failures++;
      continue;
    }
    std::unique_ptr<uint8_t[]> data;
    int32_t size = 0;
    if (!ExtractMember(&data, &size, name.c_str(), archive, &resume) && !isEmptyMember(name)) {
      printf("Error: member %s not found in %s.\n", name.c_str(), archive);
      failures++;
      continue;
    }
    const bool ok = WriteReplacing(dir, bare, data.get(), size);
    if (!ok) {
      printf("Error: cannot write %s/%s.\n", dir.c_str(), bare.c_str());
      failures++;
    }
  }
  return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) {
    PrintHelp();
    return argc < 2 ? 1 : 0;
  }
  if (strcmp(argv[1], "c") == 0) return Create(argc - 2, argv + 2);
  if (strcmp(argv[1], "l") == 0) return List(argc - 2, argv + 2);
  if (strcmp(argv[1], "x") == 0) return Extract(argc - 2, argv + 2);
  printf("Error: unknown command %s.\n", argv[1]);
  PrintHelp();
  return 1;
}
