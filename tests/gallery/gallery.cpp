/*
 * Turns a named JSON case into pictures and judges how far two pictures differ. Loading splits the
 * case into test settings and the composition text; capturing compiles that text, runs v3dc and
 * the player as shell commands in a scratch folder, and reads back the PNG frames that match the
 * requested times. Times and frame numbers are tied by fps: loading rejects times between frames,
 * so capturing can round to a frame index. Load a case before capturing it or asking for its file
 * names. Functions that can fail return false, and most of them explain why through an error
 * string.
 */
#include "tests/gallery/gallery.h"

#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tools/vaec/vae_document.h"

namespace fs = std::filesystem;

// Uses libpng's two-step simplified read: the first call fills in the size, then the chosen format
// makes the second convert the file to 8-bit pixels. After a decoding failure the size and buffer
// have already been changed, so use the outputs only when this returns true.
bool ReadPngPixels(const std::string& path, bool withAlpha, int32_t* width, int32_t* height,
                   std::vector<uint8_t>* pixels, std::string* error) {
  png_image png = {};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    *error = "cannot read " + path + ": " + png.message;
    return false;
  }
  png.format = withAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  *width = int32_t(png.width);
  *height = int32_t(png.height);
  // The byte count depends on the format, so the format must be set first: 160x120 takes 57600
  // bytes as RGB and 76800 as RGBA.
  pixels->resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, pixels->data(), 0, nullptr)) {
    *error = "cannot decode " + path + ": " + png.message;
    return false;
  }
  return true;
}

bool ReadGalleryPng(const std::string& path, GalleryImage* image, std::string* error) {
  return ReadPngPixels(path, false, &image->width, &image->height, &image->rgb, error);
}

// The zero stride means tightly packed rows, so rgb must hold width * height * 3 bytes.
bool WriteGalleryPng(const std::string& path, const GalleryImage& image) {
  png_image png = {};
  png.version = PNG_IMAGE_VERSION;
  png.width = png_uint_32(image.width);
  png.height = png_uint_32(image.height);
  png.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&png, path.c_str(), 0, image.rgb.data(), 0, nullptr) != 0;
}

std::string GalleryDir() { return VAE_SOURCE_DIR "/tests/gallery"; }
std::string GalleryPlayer() { return VAE_BINARY_DIR "/app/player"; }
std::string GalleryV3dc() { return VAE_BINARY_DIR "/tools/v3dc/v3dc"; }

// A folder that cannot be read gives an empty list rather than an exception. Directory order is
// unspecified, hence the sort.
std::vector<std::string> GalleryCaseNames() {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const fs::directory_entry& entry : fs::directory_iterator(GalleryDir() + "/cases", ignored)) {
    if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

static bool Fail(std::string* error, const std::string& what) {
  *error = what;
  return false;
}

// Fields found in the file overwrite what the struct already holds, and scenes are appended, so
// pass a freshly constructed GalleryCase.
bool LoadGalleryCase(const std::string& name, GalleryCase* gallery, std::string* error) {
  std::string path = GalleryDir() + "/cases/" + name + ".json";
  std::ifstream in(path);
  if (!in) return Fail(error, "cannot open " + path);
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions turned off, bad syntax comes back as a discarded value. The ordered type keeps
  // the keys in file order when the description is dumped again.
  nlohmann::ordered_json json = nlohmann::ordered_json::parse(text.str(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) return Fail(error, path + ": not a JSON object");

  gallery->name = name;
  if (json.contains("gallery")) {
    const nlohmann::ordered_json& g = json["gallery"];
    for (const auto& [key, value] : g.items()) {
      // Each branch tests the type along with the key, so a known field of the wrong type falls
      // through to the last branch and is rejected like a misspelt one.
      if (key == "size" && value.is_array() && value.size() == 2 && value[0].is_number_integer() &&
          value[1].is_number_integer()) {
        gallery->width = value[0];
        gallery->height = value[1];
      } else if (key == "times" && value.is_array() && !value.empty()) {
        // Drops the default time 0, which would otherwise be captured as well.
        gallery->times.clear();
        for (const auto& t : value) {
          if (!t.is_number() || t.get<double>() < 0) return Fail(error, path + ": gallery.times holds a time < 0 or a non-number");
          gallery->times.push_back(t.get<float>());
        }
      } else if (key == "fps" && value.is_number_integer()) {
        gallery->fps = value;
      } else if (key == "tolerance" && value.is_number_integer()) {
        gallery->tolerance = value;
      } else if (key == "outliers" && value.is_number_integer()) {
        gallery->outliers = value;
      } else if (key == "texture_detail" && value.is_number_integer()) {
        gallery->textureDetail = value;
      } else if (key == "model" && value.is_boolean()) {
        gallery->model = value;
      } else if (key == "model_tolerance" && value.is_number_integer()) {
        gallery->modelTolerance = value;
      } else if (key == "scenes" && value.is_array()) {
        for (const auto& scene : value) {
          if (!scene.is_string()) return Fail(error, path + ": gallery.scenes holds a non-string");
          gallery->scenes.push_back(scene);
        }
      } else if (key != "note") {
        return Fail(error, path + ": gallery." + key + " is unknown or malformed");
      }
    }
    json.erase("gallery");
  }
  if (gallery->width < 8 || gallery->height < 8 || gallery->width > 640 || gallery->height > 480)
    return Fail(error, path + ": gallery.size must lie within 8x8 and 640x480");
  // At 100 fps or less, frames are at least 0.01 s apart, so the two decimals in GalleryFrameName
  // still tell them apart.
  if (gallery->fps < 1 || gallery->fps > 100) return Fail(error, path + ": gallery.fps must be 1 to 100");
  for (float t : gallery->times) {
    // At 10 fps a time of 0.5 is frame 5; at 25 fps it would be 12.5 and is refused. The small
    // margin absorbs the rounding of times stored as float.
    double frames = double(t) * gallery->fps;
    if (std::fabs(frames - std::round(frames)) > 1e-3)
      return Fail(error, path + ": gallery time " + std::to_string(t) + " is not a whole frame at the case's fps");
  }
  gallery->description = json.dump();
  return true;
}

std::string GalleryFrameName(const GalleryCase& gallery, size_t i) {
  char time[32];
  std::snprintf(time, sizeof time, "%.2f", double(gallery.times[i]));
  return gallery.name + "-" + time + "s.png";
}

std::string GalleryReferencePath(const GalleryCase& gallery, size_t i) {
  return GalleryDir() + "/references/" + GalleryFrameName(gallery, i);
}

// Makes one shell word of any string. A quote inside closes the word, adds an escaped quote and
// opens it again: it's becomes 'it'\''s'.
static std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The last lines of the player's console, enough to see why a run failed.
static std::string Tail(const std::string& log) {
  // For a log of 4000 bytes the search for a line break starts at 2500, so the excerpt does not
  // begin mid-line. With no break after that point, the whole log is returned.
  size_t from = log.size() > 1500 ? log.find('\n', log.size() - 1500) : 0;
  return log.substr(from == std::string::npos ? 0 : from);
}

// Runs command in the shell; its console goes to *out. True when it exits with 0.
static bool Run(const std::string& command, std::string* out) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return false;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out->append(buffer, n);
  // The pipe is read to its end first, so the command cannot block on a full pipe while pclose
  // waits for it. A shell ended by a signal counts as failure too.
  int status = pclose(pipe);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool CaptureGalleryCase(const GalleryCase& gallery, const std::string& scratch,
                        std::vector<GalleryImage>* frames, std::string* error, std::string* log) {
  std::string console;
  if (!log) log = &console;
  log->clear();
  std::vector<uint8_t> bytes;
  std::string why;
  if (!CompileVaeJson(gallery.description, &bytes, &why)) return Fail(error, gallery.name + ".json: " + why);
  std::error_code ignored;
  // Whatever scratch held is deleted, so give it a folder of its own. A fixtures link left by an
  // earlier run is removed as a link, without touching the fixtures it points to.
  fs::remove_all(scratch, ignored);
  fs::create_directories(scratch + "/frames", ignored);
  std::string vae = scratch + "/" + gallery.name + ".vae";
  // The temporary stream closes at the end of this statement, so the bytes are written out before
  // the player opens the file.
  std::ofstream(vae, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // The player runs in the scratch folder, where fixtures/ is the gallery's and scenes/ holds
  // what v3dc made, so footage and the maps of scenes are both named relative to it.
  fs::create_directories(scratch + "/scenes", ignored);
  fs::create_directory_symlink(GalleryDir() + "/fixtures", scratch + "/fixtures", ignored);
  for (const std::string& source : gallery.scenes) {
    std::string input = source.empty() || source[0] == '/' ? source : GalleryDir() + "/" + source;
    // Only the stem survives: fixtures/scenes/cube.json becomes scenes/cube.v3d. Two sources with
    // the same stem would share one output, so keep stems distinct within a case.
    std::string output = scratch + "/scenes/" + fs::path(source).stem().string() + ".v3d";
    if (!Run("cd " + Quoted(scratch) + " && " + Quoted(GalleryV3dc()) + " " + Quoted(input) + " -o " + Quoted(output), log))
      return Fail(error, gallery.name + ": v3dc failed on " + source + ":\n" + Tail(*log));
  }

  // Takes the largest frame number because times need not be in ascending order.
  int64_t last = 0;
  for (float t : gallery.times) last = std::max<int64_t>(last, std::llround(double(t) * gallery.fps));
  // With times 0 and 0.5 at 10 fps, last is 5 and the span reads "0 0.550000".
  char span[64], size[32];
  // Half a frame past the last one: the capture ends right after it.
  std::snprintf(span, sizeof span, "0 %.6f", (double(last) + 0.5) / gallery.fps);
  std::snprintf(size, sizeof size, "%dx%d", gallery.width, gallery.height);
  // The settings a user would have stored: windowed, no antialiasing, the case's texture
  // quality; with no display the player takes them without asking.
  std::string settings = scratch + "/config/vae-player/Software/Vetra/skyloom";
  fs::create_directories(settings, ignored);
  std::ofstream(settings + "/.values") << "Fullscreen=0\nSound=0\nAntialiase=0\nAltmode=0\nLoop=0\nXRes="
                                       << gallery.width << "\nYRes=" << gallery.height
                                       << "\nTexDetail=" << gallery.textureDetail << "\nGamma=100\n";
  // XDG_CONFIG_HOME points at the settings just written. Paths are quoted, but playerOptions is
  // not, so that the shell can split it into several options.
  std::string command = "cd " + Quoted(scratch) + " && XDG_CONFIG_HOME=" + Quoted(scratch + "/config") +
                        " SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + Quoted(GalleryPlayer()) + " " +
                        Quoted(vae) + " -capture " + Quoted(scratch + "/frames") + " -fps " +
                        std::to_string(gallery.fps) + " -span " + span + " -size " + size + " " + gallery.playerOptions;
  if (!Run(command, log)) return Fail(error, gallery.name + ": the player failed:\n" + Tail(*log));

  frames->clear();
  for (float t : gallery.times) {
    char name[64];
    // Rounding matters: 0.29 stored as a float times 100 is slightly below 29, and truncation
    // would pick frame 28.
    std::snprintf(name, sizeof name, "/frames/frame_%06lld.png", std::llround(double(t) * gallery.fps));
    GalleryImage image;
    if (!ReadGalleryPng(scratch + name, &image, &why)) return Fail(error, why + "\n" + Tail(*log));
    frames->push_back(std::move(image));
  }
  return true;
}

// A pixel counts once, by its largest channel difference: differences of 2, 5 and 1 at tolerance 3
// make one outlier and a worst of 5.
GalleryDifference CompareGalleryImages(const GalleryImage& a, const GalleryImage& b, int32_t tolerance) {
  GalleryDifference d;
  d.sameSize = a.width == b.width && a.height == b.height && a.rgb.size() == b.rgb.size();
  if (!d.sameSize) return d;
  for (size_t i = 0; i < a.rgb.size(); i += 3) {
    int32_t pixel = 0;
    for (size_t c = 0; c < 3; ++c) pixel = std::max(pixel, std::abs(int32_t(a.rgb[i + c]) - int32_t(b.rgb[i + c])));
    d.worst = std::max(d.worst, pixel);
    if (pixel > tolerance) ++d.outliers;
  }
  return d;
}

// Pictures of different sizes carry zero outliers, so sameSize has to be tested as well. The worst
// difference does not affect the verdict.
bool GalleryMatches(const GalleryCase& gallery, const GalleryDifference& d) {
  return d.sameSize && d.outliers <= gallery.outliers;
}
