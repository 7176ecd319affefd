// Every gallery case, played by the real player, matches its reviewed references; cases that ask
// for it also have their references checked against the CPU model of the picture, so a reference
// can never silently hold a fault.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "tests/gallery/gallery.h"
#include "tests/gallery/gallery_model.h"

namespace {

// The list is fixed when the test is compiled, unlike GalleryCaseNames, which reads the folder at
// run time. Empty entries are skipped, so "a,,b" gives two names.
std::vector<std::string> CompiledCaseNames() {
  std::vector<std::string> names;
  std::stringstream list(VAE_GALLERY_CASES);
  for (std::string name; std::getline(list, name, ',');) {
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

// The parameter is a case name. A fatal failure in SetUp keeps the test body from running on a
// half-loaded case, and googletest builds a new fixture, hence a new case_, for each test.
class Gallery : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(LoadGalleryCase(GetParam(), &case_, &error)) << error;
  }
  GalleryCase case_;
};

// Pictures that differ are kept beside the build for a look: failed/[model-]NAME-T.png.
std::string KeepFailed(const GalleryCase& gallery, size_t i, const GalleryImage& image, const char* prefix) {
  std::string dir = VAE_BINARY_DIR "/tests/gallery/failed";
  std::filesystem::create_directories(dir);
  std::string path = dir + "/" + prefix + GalleryFrameName(gallery, i);
  // The result of the write is not checked, so the path is returned even if no picture could be
  // saved.
  WriteGalleryPng(path, image);
  return path;
}

TEST_P(Gallery, PlaysAsItsReferencesShow) {
  // The process id and case name keep test processes running side by side out of each other's
  // folder.
  std::string scratch = (std::filesystem::temp_directory_path() /
                         ("vae_gallery_" + std::to_string(getpid()) + "_" + case_.name))
                            .string();
  std::vector<GalleryImage> frames;
  std::string error;
  bool captured = CaptureGalleryCase(case_, scratch, &frames, &error);
  // Cleans up before the assertion, which would leave the function on failure. The frames are
  // already in memory.
  std::filesystem::remove_all(scratch);
  ASSERT_TRUE(captured) << error;
  for (size_t i = 0; i < case_.times.size(); ++i) {
    GalleryImage reference;
    ASSERT_TRUE(ReadGalleryPng(GalleryReferencePath(case_, i), &reference, &error))
        << error << "\n(scripts/gallery --update " << case_.name << " writes it; look at it before committing)";
    GalleryDifference d = CompareGalleryImages(frames[i], reference, case_.tolerance);
    // The message, and with it KeepFailed, is evaluated only when the expectation fails. EXPECT
    // lets the remaining times be compared too.
    EXPECT_TRUE(GalleryMatches(case_, d))
        << GalleryFrameName(case_, i) << ": " << d.outliers << " pixels differ by more than " << case_.tolerance
        << " (allowed " << case_.outliers << "), worst " << d.worst << (d.sameSize ? "" : ", sizes differ")
        << "; the capture is " << KeepFailed(case_, i, frames[i], "");
  }
}

// Compares the stored references, not a fresh capture, so the player is not run here. Pixels the
// model leaves open are not counted.
TEST_P(Gallery, ReferencesAgreeWithTheModel) {
  if (!case_.model) GTEST_SKIP() << "no CPU model for this case";
  for (size_t i = 0; i < case_.times.size(); ++i) {
    GalleryImage reference, expected;
    std::vector<uint8_t> checked;
    std::string error;
    ASSERT_TRUE(ReadGalleryPng(GalleryReferencePath(case_, i), &reference, &error)) << error;
    ASSERT_TRUE(ModelGalleryFrame(case_, case_.times[i], &expected, &checked, &error)) << error;
    GalleryDifference d = CompareModelled(reference, expected, checked, case_.modelTolerance);
    EXPECT_TRUE(d.sameSize && d.outliers <= case_.outliers)
        << GalleryFrameName(case_, i) << ": " << d.outliers << " pixels differ from the model by more than "
        << case_.modelTolerance << ", worst " << d.worst << "; the model's picture is "
        << KeepFailed(case_, i, expected, "model-");
  }
}

// Cases become test names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Gallery, testing::ValuesIn(CompiledCaseNames()),
                         [](const testing::TestParamInfo<std::string>& paramInfo) { return paramInfo.param; });

}  // namespace
