/*
 * Makes a uniquely named folder, compiles JSON compositions into it and deletes the folder with
 * its ScratchDir, so a path returned by a compile is good only while that object lives.
 */
#include "tests/composition/composition_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tools/vaec/vae_document.h"

ScratchDir::ScratchDir() {
  std::string pattern = testing::TempDir() + "vae-composition-XXXXXX";
  // mkdtemp fills in the six X's in place and returns null on failure; path_ is then empty, and
  // the destructor removes nothing.
  const char* made = mkdtemp(pattern.data());
  path_ = made ? made : "";
}

ScratchDir::~ScratchDir() {
  // The error_code overload reports a failed removal here instead of throwing out of a destructor.
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  std::ofstream out(File(name), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string CompileComposition(const ScratchDir& dir, const std::string& name, const std::string& json) {
  std::vector<uint8_t> bytes;
  std::string error;
  // Footage is often added to the composition by the test itself, not through the preload list.
  EXPECT_TRUE(CompileVaeJson(json, &bytes, &error, nullptr, {.refuseMistakes = false})) << error;
  dir.Write(name, bytes);
  return dir.File(name);
}
