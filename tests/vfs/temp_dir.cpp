/*
 * Gives a test a fresh directory, makes it the process's current directory, and on destruction
 * goes back and deletes it. Because the current directory is shared by the whole process, nested
 * objects must end in reverse order of creation. WriteRar assembles an archive in memory and hands
 * it to Write.
 */
#include "tests/vfs/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

TempDir::TempDir() {
  char buffer[4096];
  previous_ = getcwd(buffer, sizeof buffer) ? buffer : ".";
  // mkdtemp overwrites the X characters in place, so it needs a writable string.
  std::string pattern = testing::TempDir() + "vae_vfs_XXXXXX";
  path_ = mkdtemp(pattern.data());
  if (chdir(path_.c_str()) != 0) abort();
}

TempDir::~TempDir() {
  // The process leaves the directory before it is deleted.
  if (chdir(previous_.c_str()) != 0) abort();
  std::filesystem::remove_all(path_);
}

void TempDir::MakeDir(const std::string& name) const { std::filesystem::create_directories(path_ + "/" + name); }

void TempDir::Write(const std::string& name, const std::string& bytes) const {
  std::filesystem::path p = path_ + "/" + name;
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

namespace {

// Writes the low byte first, whatever the byte order of the host.
void Put16(std::string* s, uint32_t v) {
  s->push_back(static_cast<char>(v & 0xFF));
  s->push_back(static_cast<char>(v >> 8 & 0xFF));
}
void Put32(std::string* s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

}  // namespace

void TempDir::WriteRar(const std::string& name, const std::vector<std::pair<std::string, std::string>>& members) const {
  // The length is given because the literal contains a zero byte, where a plain conversion would
  // stop.
  std::string out("Rar!\x1a\x07\x00", 7);
  out += std::string("\0\0\x73\0\0\x0d\0\0\0\0\0\0\0", 13);
  for (const auto& [member, data] : members) {
    std::string h;
    Put16(&h, 0);  // header CRC, not checked by readers of members
    h.push_back('\x74');
    Put16(&h, 0x8000);
    // The fixed fields add up to 32 bytes and the name follows them, so a.bin gives 37.
    Put16(&h, static_cast<uint32_t>(32 + member.size()));
    // Stored members have equal packed and unpacked sizes.
    Put32(&h, static_cast<uint32_t>(data.size()));
    Put32(&h, static_cast<uint32_t>(data.size()));
    h.push_back(2);  // host: Win32
    Put32(&h, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()))));
    Put32(&h, 0);
    h.push_back(20);
    h.push_back('\x30');
    Put16(&h, static_cast<uint32_t>(member.size()));
    Put32(&h, 0x20);
    out += h + member + data;
  }
  Write(name, out);
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}
