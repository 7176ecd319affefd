// gallery: re-captures gallery cases into a folder, compares them with their references and,
// with --update, makes the captures the new references. scripts/gallery runs it and then lays
// the captures out on a contact sheet.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/gallery/gallery.h"
#include "tests/gallery/gallery_model.h"

// Turns the command line into a list of cases and takes them one at a time: load, capture into a
// scratch folder, then judge each captured frame. A frame is written to the output folder first,
// then compared with the stored reference and, for cases that have a model, with a computed
// picture. What is found is gathered into one verdict line per frame, and a shared failure count
// decides the exit code.
static void Usage() {
  std::printf(
      "usage: gallery --out DIR [--update] [CASE...]\n"
      "Plays every gallery case (or the named ones) with the player, writes the pictures as\n"
      "DIR/NAME-T.png and compares each with tests/gallery/references/NAME-T.png.\n"
      "  --out DIR   where the captures go (made if missing)\n"
      "  --update    copy every capture over its reference; look at each before committing\n"
      "Exit code 1 when a capture differs from its reference (without --update) or a case fails.\n");
}

int main(int argc, char** argv) {
  std::string out;
  bool update = false;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      Usage();
      return 0;
    } else if (!std::strcmp(argv[i], "--update")) {
      update = true;
    } else if (!std::strcmp(argv[i], "--out") && i + 1 < argc) {
      out = argv[++i];
    } else if (argv[i][0] == '-') {
      // A trailing --out with no value also ends up here, because the branch above needs one more
      // argument.
      std::printf("Error: unknown option %s (see --help).\n", argv[i]);
      return 1;
    } else {
      names.push_back(argv[i]);
    }
  }
  if (out.empty()) {
    std::printf("Error: --out DIR is needed (see --help).\n");
    return 1;
  }
  if (names.empty()) names = GalleryCaseNames();
  // Makes the output folder itself too, as the parent of model.
  std::filesystem::create_directories(out + "/model");
  std::filesystem::create_directories(GalleryDir() + "/references");

  int failed = 0;
  for (size_t n = 0; n < names.size(); ++n) {
    std::printf("[%zu/%zu] %s\n", n + 1, names.size(), names[n].c_str());
    std::fflush(stdout);
    GalleryCase gallery;
    std::vector<GalleryImage> frames;
    std::string error;
    // The process id keeps two runs at the same time out of each other's scratch folder.
    std::string scratch = (std::filesystem::temp_directory_path() / ("vae_gallery_tool_" + std::to_string(getpid()))).string();
    bool ok = LoadGalleryCase(names[n], &gallery, &error) && CaptureGalleryCase(gallery, scratch, &frames, &error);
    // Runs before the result is looked at, so a failed case leaves no scratch files either.
    std::filesystem::remove_all(scratch);
    if (!ok) {
      std::printf("  Error: %s\n", error.c_str());
      ++failed;
      continue;
    }
    for (size_t i = 0; i < frames.size(); ++i) {
      std::string name = GalleryFrameName(gallery, i), reference = GalleryReferencePath(gallery, i);
      WriteGalleryPng(out + "/" + name, frames[i]);
      GalleryImage old;
      std::string why;
      std::string verdict;
      if (!ReadGalleryPng(reference, &old, &why)) {
        // A reference that cannot be read does not count as a failure, so a case without one still
        // passes.
        verdict = "new";
      } else {
        GalleryDifference d = CompareGalleryImages(frames[i], old, gallery.tolerance);
        verdict = GalleryMatches(gallery, d) ? "same" : "DIFFERS";
        verdict += " (" + std::to_string(d.outliers) + " pixels beyond " + std::to_string(gallery.tolerance) +
                   ", worst " + std::to_string(d.worst) + ")";
        // A difference is forgiven under --update, since the reference is about to be replaced;
        // model failures below count in both modes.
        if (!GalleryMatches(gallery, d) && !update) ++failed;
      }
      if (gallery.model) {
        GalleryImage expected;
        std::vector<uint8_t> checked;
        if (!ModelGalleryFrame(gallery, gallery.times[i], &expected, &checked, &why)) {
          verdict += "; model: " + why;
          ++failed;
        } else {
          GalleryDifference m = CompareModelled(frames[i], expected, checked, gallery.modelTolerance);
          // The model has its own tolerance but shares the case's allowance of outliers.
          verdict += m.outliers <= gallery.outliers ? "; model agrees" : "; MODEL DISAGREES";
          if (m.outliers > gallery.outliers) ++failed;
          verdict += " (" + std::to_string(m.outliers) + " pixels beyond " + std::to_string(gallery.modelTolerance) +
                     ", worst " + std::to_string(m.worst) + ")";
          WriteGalleryPng(out + "/model/" + name, expected);
        }
      }
      if (update) {
        // Comes after the comparison, so the verdict still describes the old reference.
        WriteGalleryPng(reference, frames[i]);
        verdict += ", reference written";
      }
      std::printf("  %s: %s\n", name.c_str(), verdict.c_str());
    }
  }
  std::printf("%zu cases, %d failed.\n", names.size(), failed);
  return failed ? 1 : 0;
}
