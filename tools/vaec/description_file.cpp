/*
 * Turns a JSON description on disk into file bytes: the text is read whole, parsed into a
 * VaeDocument, optionally checked for preload files on disk, then written to a byte vector.
 * Warnings are printed as soon as parsing ends, even when it failed, so they come before the error
 * line. The file check needs a document that parsed, and a missing file ends the run before any
 * bytes are written.
 */
#include "tools/vaec/description_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/vaec/vae_document.h"

namespace {

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A name ending in CAM picks a camera of a scene file: the file is the name up to its last
// dot that leaves at least four characters.
std::string FileOfFootage(const std::string& name) {
  size_t n = name.size();
  bool camera = n >= 3 && toupper(static_cast<unsigned char>(name[n - 3])) == 'C' &&
                toupper(static_cast<unsigned char>(name[n - 2])) == 'A' && toupper(static_cast<unsigned char>(name[n - 1])) == 'M';
  if (!camera) return name;
  size_t cut = std::string::npos;
  // The bound keeps the dot at least four characters from the end: "a.b.X_CAM" gives "a.b", while
  // "a.CAM" has no such dot and stays whole.
  for (size_t i = 0; i + 5 <= n; i++) {
    if (name[i] == '.') cut = i;
  }
  return cut == std::string::npos ? name : name.substr(0, cut);
}

}  // namespace

bool ReadWholeFile(const char* path, std::string* data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  // An empty file inserts nothing and sets the fail bit on s alone, so it still succeeds with an
  // empty string.
  s << in.rdbuf();
  *data = s.str();
  return !in.bad();
}

std::vector<std::string> MissingFiles(const VaeDocument& document, const std::string& dir) {
  std::vector<std::string> missing;
  for (size_t i = 0; i < document.preload.size(); i++) {
    std::string name = FileOfFootage(document.preload[i].file);
    // Backslash and colon also end a folder, so "C:\art\wall.png" gives "wall.png".
    size_t slash = name.find_last_of("/\\:");
    std::string bare = slash == std::string::npos ? name : name.substr(slash + 1);
    std::vector<std::string> places = {name[0] == '/' ? name : dir + "/" + name, dir + "/" + bare};
    for (const char* folder : {"scenes", "gfx", "maps"}) places.push_back(dir + "/" + folder + "/" + bare);
    bool found = false;
    for (const std::string& place : places) found = found || IsFile(place);
    if (found) continue;
    std::string looked;
    for (const std::string& place : places) looked += (looked.empty() ? "" : ", ") + place;
    missing.push_back("preload[" + std::to_string(i) + "].file: \"" + document.preload[i].file + "\" is not found (looked for " +
                      looked + ")");
  }
  return missing;
}

bool CompileDescriptionFile(const char* path, const char* filesIn, std::vector<uint8_t>* bytes) {
  std::string text;
  if (!ReadWholeFile(path, &text)) {
    printf("Error: cannot read %s\n", path);
    return false;
  }
  VaeDocument document;
  std::string error;
  std::vector<std::string> warnings;
  bool ok = ParseVaeJson(text, &document, &error, &warnings);
  for (const std::string& w : warnings) printf("Warning: %s: %s\n", path, w.c_str());
  if (ok && filesIn) {
    std::vector<std::string> missing = MissingFiles(document, filesIn);
    for (const std::string& m : missing) printf("Error: %s: %s\n", path, m.c_str());
    if (!missing.empty()) return false;
  }
  // When parsing failed, WriteVae is skipped and error still holds the parser's reason.
  if (!ok || !WriteVae(document, bytes, &error)) {
    printf("Error: %s: %s\n", path, error.c_str());
    return false;
  }
  return true;
}
