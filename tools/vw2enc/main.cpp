// vw2enc: PNG or JPEG -> VW2 at a filter type and a size budget.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "texture/wavelet_image.h"
#include "tools/vw2enc/picture_file.h"
#include "tools/vw2enc/wavelet_encoder.h"

namespace {

const char kHelp[] =
    "usage: vw2enc [options] input.png|input.jpg output.vw2\n"
    "\n"
    "Writes a VW2 wavelet image: luma, two colour differences and (with --channels 4) alpha,\n"
    "each transformed, quantised and coded bit plane by bit plane, cut to the size budget.\n"
    "\n"
    "options:\n"
    "  --filter N     wavelet: 0 = 2 taps (Haar), 1 = 4, 2 = 6 (default), 3 = 8 taps\n"
    "  --bytes N      budget for the whole file in bytes\n"
    "  --bpp X        budget in bits per texel of the picture (default 1.5)\n"
    "  --channels N   3 drops alpha, 4 keeps it (default: 4 when the input has alpha)\n"
    "  --help         this text\n"
    "\n"
    "After writing it decodes the file again and prints the PSNR over R, G, B (and A).\n"
    "\n"
    "Quality reached (PSNR over R, G, B in dB):\n"
    "                                               0.5 bpp   1 bpp   2 bpp   4 bpp\n"
    "  photo, 227x149 (IJG testorig.jpg), filter 2     28.9    32.7    37.5    42.5\n"
    "                                     filter 3     29.4    33.1    37.7    42.5\n"
    "  graphic, 640x480 (ImageMagick logo:), filter 2  31.3    37.5    46.5    47.7\n"
    "                                        filter 0  30.3    37.5    48.1    48.7\n"
    "Near 48 dB the 16-bit quantisation is reached (planes of up to 1024): more bytes add\n"
    "nothing. Larger pictures stop lower, as the quantisation step grows with the plane.\n"
    "Photographs gain from the longer filters; flat colours and hard edges from 0 or 1.\n";

// Accepts the text only if strtod consumed something and stopped at the terminator: "1.5" and
// "1e5" pass, while "" and "12k" fail.
bool ParseNumber(const char* text, double* value) {
  char* end = nullptr;
  *value = strtod(text, &end);
  return end != text && *end == '\0';
}

}  // namespace

// Encodes in memory, decodes that same buffer to check and measure it, and only then opens the
// output. A failure in reading, encoding or decoding therefore leaves an existing output file
// untouched. Exit status is 0 on success or help, 1 on any error.
int main(int argc, char** argv) {
  WaveletEncodeSettings settings;
  double bitsPerTexel = 1.5;
  // Negative stands for "not given", which lets the budget fall back to bits per texel.
  double bytes = -1.0;
  // Zero stands for "not given"; the choice then waits until the input has been read and its alpha
  // is known.
  int32_t channels = 0;
  std::vector<std::string> paths;
  for (int32_t k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    double value = 0.0;
    if (arg == "--help" || arg == "-h") {
      fputs(kHelp, stdout);
      return 0;
    }
    if (arg == "--filter" || arg == "--bytes" || arg == "--bpp" || arg == "--channels") {
      if (k + 1 >= argc || !ParseNumber(argv[k + 1], &value)) {
        printf("Error: %s needs a number\n", arg.c_str());
        return 1;
      }
      // Steps over the number so that the next round does not take it for a path. Options and
      // paths may come in any order, and a repeated option keeps its last value.
      ++k;
      if (arg == "--filter") settings.filterType = int32_t(value);
      if (arg == "--bytes") bytes = value;
      if (arg == "--bpp") bitsPerTexel = value;
      if (arg == "--channels") channels = int32_t(value);
      continue;
    }
    if (!arg.empty() && arg[0] == '-') {
      printf("Error: unknown option %s (see --help)\n", arg.c_str());
      return 1;
    }
    paths.push_back(arg);
  }
  if (paths.size() != 2) {
    fputs(kHelp, stdout);
    return 1;
  }
  if (channels != 0 && channels != 3 && channels != 4) {
    printf("Error: --channels is 3 or 4\n");
    return 1;
  }
  Picture picture;
  if (!ReadPicture(paths[0], &picture)) return 1;
  // An explicit count wins over the picture: 4 on an opaque input still codes an alpha plane, 3
  // drops existing alpha.
  settings.channels = channels ? channels : (picture.hasAlpha ? 4 : 3);
  const double texels = double(picture.width) * double(picture.height);
  // A byte count takes precedence over --bpp, whichever came first. Otherwise a 227x149 picture at
  // 1.5 bits has 33823 texels, and 1.5 * 33823 / 8 = 6341.8 is cut to 6341 bytes.
  settings.byteBudget = bytes >= 0.0 ? int64_t(bytes) : int64_t(bitsPerTexel * texels / 8.0);

  std::vector<uint8_t> file;
  if (!EncodeWaveletImage(picture.rgba.data(), picture.width, picture.height, settings, &file)) return 1;

  int32_t width = 0, height = 0;
  const std::unique_ptr<uint8_t[]> decoded = DecodeWaveletImage(file.data(), int32_t(file.size()), &width, &height);
  // The size is compared as well because PictureQuality walks both buffers with one width and
  // height.
  if (!decoded || width != picture.width || height != picture.height) {
    printf("Error: the written file does not decode\n");
    return 1;
  }
  // Alpha counts only when it was coded; otherwise dropping it on request would lower the figure.
  const double quality =
      PictureQuality(picture.rgba.data(), decoded.get(), width, height, settings.channels == 4);

  FILE* out = fopen(paths[1].c_str(), "wb");
  bool written = out && fwrite(file.data(), 1, file.size(), out) == file.size();
  // fclose flushes what stdio still buffers, so a full disk may show up only here. It is called
  // even after a short fwrite, to release the handle.
  if (out && fclose(out) != 0) written = false;
  if (!written) {
    printf("Error: cannot write %s\n", paths[1].c_str());
    return 1;
  }
  // The rate comes from the real file size, not from the budget, so it shows how much of the
  // budget was used.
  printf("%s: %ix%i, %i channels, filter %i, %zu bytes (%.3f bpp), PSNR %.2f dB\n", paths[1].c_str(),
         width, height, settings.channels, settings.filterType, file.size(), double(file.size()) * 8.0 / texels,
         quality);
  return 0;
}
