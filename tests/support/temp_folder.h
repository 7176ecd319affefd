// A fresh folder of its own under the system's temporary folder (TMPDIR honoured), for
// benchmarks and fuzz targets, which have no testing::TempDir().
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

// The new folder's path, or "" when none could be made.
inline std::string MakeTempFolder(const std::string& prefix) {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) return "";
  std::string pattern = (base / (prefix + "XXXXXX")).string();
  return mkdtemp(pattern.data()) ? pattern : "";
}
