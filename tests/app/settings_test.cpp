/*
 * Drives settings through the registry store and checks both the text it leaves on disk and the
 * fields it gives back. The fixture points XDG_CONFIG_HOME at a private folder, so a save ends up
 * in a `.values` file that tests can read, write or damage directly. A usual test builds settings
 * with a demo name, which selects the key, saves them or plants a file, then loads into a second
 * object still holding defaults. What a load prints is captured and compared too, since that is
 * how it reports a missing key.
 */
#include "app/settings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/os/registry_store.h"
#include "tests/app/stdout_capture.h"

namespace fs = std::filesystem;

namespace {

// Points the registry at a fresh folder of its own.
class SettingsTest : public testing::Test {
 protected:
  // Process id and test name keep parallel runs apart, and the removal clears what a killed run
  // with the same id left. The variable is overwritten each time, so a test that points it
  // elsewhere does not affect the next one.
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("vae_settings_" + std::to_string(getpid()) + "_" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Joins the name as given, so it finds the key only for names that sanitising leaves unchanged,
  // such as "demo two".
  fs::path Key(const char* demo) const { return root_ / "vae-player/Software/Vetra" / demo; }
  // Gives an empty string when the file does not exist, so a comparison then fails instead of
  // crashing.
  std::string ValuesOf(const char* demo) const {
    std::ifstream in(Key(demo) / ".values");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The name has to go in after SetDefaults, which empties it. A name longer than the field is cut
  // to fit.
  static Settings Named(const char* name) {
    Settings s;
    s.SetDefaults();
    std::snprintf(s.demoName, sizeof s.demoName, "%s", name);
    return s;
  }

  fs::path root_;
};

TEST_F(SettingsTest, DefaultsAreTheDocumentedOnes) {
  Settings s;
  // Spoils two fields first, so that SetDefaults is seen to reset them.
  s.xRes = 1;
  s.demoName[0] = 'x';
  s.SetDefaults();
  EXPECT_TRUE(s.fullscreen);
  EXPECT_TRUE(s.sound);
  EXPECT_FALSE(s.altmode);
  EXPECT_TRUE(s.antialiase);
  EXPECT_FALSE(s.loop);
  EXPECT_EQ(s.xRes, 640);
  EXPECT_EQ(s.yRes, 480);
  EXPECT_EQ(s.texDetail, 2);
  EXPECT_STREQ(s.demoName, "");
  EXPECT_FLOAT_EQ(s.gamma, 1.0f);
}

TEST_F(SettingsTest, SaveWritesTheNineValuesInOrder) {
  Named("skyloom").SaveToRegistry();
  EXPECT_EQ(ValuesOf("skyloom"),
            "Fullscreen=1\nSound=1\nAntialiase=1\nAltmode=0\nLoop=0\nXRes=640\nYRes=480\n"
            "TexDetail=2\nGamma=100\n");
  // Written through a temporary file that is gone afterwards.
  int files = 0;
  // The iterator also lists names that begin with a dot, so `.values` counts as one and a leftover
  // temporary file would make two.
  for (auto& entry : fs::directory_iterator(Key("skyloom"))) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST_F(SettingsTest, RoundTripKeepsEveryValue) {
  Settings saved = Named("demo two");
  // Each of the nine values differs from its default; one that was not saved or not loaded would
  // show up as the default below.
  saved.fullscreen = false;
  saved.sound = false;
  saved.altmode = true;
  saved.antialiase = false;
  saved.loop = true;
  saved.xRes = 1152;
  saved.yRes = 864;
  saved.texDetail = 0;
  saved.gamma = 1.15f;
  saved.SaveToRegistry();
  // 1.15 is 1.1499999 in single precision: it must come back as 115 hundredths, not 114.
  EXPECT_NE(ValuesOf("demo two").find("Gamma=115\n"), std::string::npos);

  Settings loaded = Named("demo two");
  BeginStdout();
  loaded.LoadFromRegistry();
  EXPECT_EQ(EndStdout(), "");
  EXPECT_FALSE(loaded.fullscreen);
  EXPECT_FALSE(loaded.sound);
  EXPECT_TRUE(loaded.altmode);
  EXPECT_FALSE(loaded.antialiase);
  EXPECT_TRUE(loaded.loop);
  EXPECT_EQ(loaded.xRes, 1152);
  EXPECT_EQ(loaded.yRes, 864);
  EXPECT_EQ(loaded.texDetail, 0);
  EXPECT_FLOAT_EQ(loaded.gamma, 1.15f);

  // Saved again unchanged, the gamma does not creep down.
  loaded.SaveToRegistry();
  EXPECT_NE(ValuesOf("demo two").find("Gamma=115\n"), std::string::npos);
}

// A save killed at any moment leaves the whole old set or the whole new one, and the temporary
// file a killed save leaves behind is gone once the key is opened again.
TEST_F(SettingsTest, AKillDuringASaveNeverMixesValues) {
  Settings first = Named("killed");
  Settings second = Named("killed");
  second.fullscreen = false;
  second.sound = false;
  second.antialiase = false;
  second.altmode = true;
  second.loop = true;
  second.xRes = 800;
  second.yRes = 600;
  second.texDetail = 1;
  second.gamma = 1.5f;
  // Each set is saved once undisturbed to get its reference text. The key holds the first set when
  // the loop starts, so a kill before the child's first save still finds a whole set.
  second.SaveToRegistry();
  const std::string secondText = ValuesOf("killed");
  first.SaveToRegistry();
  const std::string firstText = ValuesOf("killed");

  auto temporaries = [&] {
    int count = 0;
    for (auto& entry : fs::directory_iterator(Key("killed"))) {
      // rfind with position 0 tests for a prefix; the comparison adds 1 or 0.
      count += entry.path().filename().string().rfind(".values.tmp", 0) == 0;
    }
    return count;
  };
  int leftBehind = 0;
  for (int run = 0; run < 200; ++run) {
    const pid_t saver = fork();
    ASSERT_GE(saver, 0);
    // The child saves both sets in turn until it is killed, and so never runs on into the parent's
    // checks.
    if (saver == 0) {
      for (;;) {
        second.SaveToRegistry();
        first.SaveToRegistry();
      }
    }
    // Spreads the kills over 100 to 3099 microseconds: run 0 waits 100, run 1 waits 100 + 7919 %
    // 3000 = 2019, run 2 waits 938.
    usleep(useconds_t(100 + (run * 7919) % 3000));
    kill(saver, SIGKILL);
    // kill only sends the signal. Waiting makes sure the child has stopped writing before the file
    // is read.
    waitpid(saver, nullptr, 0);
    // The text and the leftovers must be looked at before the load below, because opening the key
    // removes the temporary files.
    const std::string text = ValuesOf("killed");
    ASSERT_TRUE(text == firstText || text == secondText) << "run " << run << ":\n" << text;
    leftBehind += temporaries() > 0;
    Settings loaded = Named("killed");
    BeginStdout();
    loaded.LoadFromRegistry();
    EndStdout();
    EXPECT_EQ(temporaries(), 0) << "run " << run;
  }
  // Only printed, not checked: how many kills hit the middle of a save depends on timing.
  std::printf("%d of 200 kills left a temporary file, each removed at the next start\n", leftBehind);
}

TEST_F(SettingsTest, MissingKeysSayWhichOne) {
  Settings s = Named("skyloom");
  // A first run: nothing stored yet.
  BeginStdout();
  // The message names the first key on the path that cannot be opened. Here that is Vetra; once
  // another demo is stored it is the demo's own key, and with a blocked folder it is already
  // Software.
  s.LoadFromRegistry();
  EXPECT_EQ(EndStdout(), " HKEY_CURRENT_USER/Software/Vetra\n");

  Named("other").SaveToRegistry();
  BeginStdout();
  s.LoadFromRegistry();
  EXPECT_EQ(EndStdout(), " HKEY_CURRENT_USER/Software/Vetra/skyloom\n");
  EXPECT_EQ(s.xRes, 640);

  // A configuration folder that cannot hold keys.
  fs::path blocked = root_ / "not a folder";
  // The unnamed stream closes at the end of the statement, so the plain file is in place before
  // the load tries to use it as a folder.
  std::ofstream(blocked) << "x";
  setenv("XDG_CONFIG_HOME", blocked.c_str(), 1);
  BeginStdout();
  s.LoadFromRegistry();
  EXPECT_EQ(EndStdout(), " HKEY_CURRENT_USER/Software\n");
}

TEST_F(SettingsTest, MissingOrDamagedValuesKeepTheField) {
  fs::create_directories(Key("skyloom"));
  // Covers a value that is no number, a line without "=", an empty name, a number beyond 32 bits
  // and a very long name. Gamma after the long line shows that reading goes on, and Sound that a
  // last line needs no newline.
  std::ofstream(Key("skyloom") / ".values")
      << "XRes=800\nYRes=abc\nGarbage\n=5\nTexDetail=99999999999\n"
      << std::string(2000, 'x') << "=1\nGamma=150\nSound=0";
  Settings s = Named("skyloom");
  // Not the default 480, so a field left alone can be told from one that was reset.
  s.yRes = 123;
  s.LoadFromRegistry();
  EXPECT_EQ(s.xRes, 800);
  EXPECT_EQ(s.yRes, 123);
  EXPECT_EQ(s.texDetail, 2);
  EXPECT_FLOAT_EQ(s.gamma, 1.5f);
  EXPECT_FALSE(s.sound);
  EXPECT_TRUE(s.fullscreen);
}

// Values a dialog could not have set are held to its ranges: gamma 0.10 to 2.40, texture mode
// 0 to 2 (an unknown one shown as the last); a resolution no window can have keeps the field.
TEST_F(SettingsTest, StoredValuesAreHeldToTheDialogsRanges) {
  // Gamma is in hundredths, so 9 means 0.09 and is raised to 0.10, while 241 is lowered to 2.40.
  // Values above the signed 32-bit range must not turn negative: 4000000000 has to end at the top
  // of the gamma range, not the bottom. Entries absent from the text expect the defaults.
  struct Case {
    const char* values;
    float gamma;
    int32_t texDetail, xRes, yRes;
  } cases[] = {
      {"Gamma=0\nTexDetail=3\nXRes=0\nYRes=100000\n", 0.10f, 2, 640, 480},
      {"Gamma=9\nTexDetail=4294967295\nXRes=4294967295\n", 0.10f, 2, 640, 480},
      {"Gamma=241\nTexDetail=0\nXRes=16384\nYRes=1\n", 2.40f, 0, 16384, 1},
      {"Gamma=4000000000\nTexDetail=1\n", 2.40f, 1, 640, 480},
      {"Gamma=10\n", 0.10f, 2, 640, 480},
      {"Gamma=240\n", 2.40f, 2, 640, 480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values);
    fs::create_directories(Key("skyloom"));
    // Opening for output empties the file, so nothing of the previous case remains.
    std::ofstream(Key("skyloom") / ".values") << c.values;
    Settings s = Named("skyloom");
    s.LoadFromRegistry();
    EXPECT_FLOAT_EQ(s.gamma, c.gamma);
    EXPECT_EQ(s.texDetail, c.texDetail);
    EXPECT_EQ(s.xRes, c.xRes);
    EXPECT_EQ(s.yRes, c.yRes);
  }
}

TEST_F(SettingsTest, DemoNamesCannotLeaveTheirKey) {
  const char* names[] = {"../../../escaped", "..", ".", "a/b", "", "/abs"};
  for (const char* name : names) {
    Settings s = Named(name);
    // Differs from the default 640, so reading it back proves that the value was stored and found
    // under the same altered name.
    s.xRes = 1024;
    s.SaveToRegistry();
    Settings back = Named(name);
    back.LoadFromRegistry();
    EXPECT_EQ(back.xRes, 1024) << name;
  }
  // Three steps up from the Vetra folder is root_ itself. The other two paths catch an escape that
  // starts one folder higher or lower.
  EXPECT_FALSE(fs::exists(root_ / "escaped"));
  EXPECT_FALSE(fs::exists(root_.parent_path() / "escaped"));
  EXPECT_FALSE(fs::exists(root_ / "vae-player/Software/escaped"));
  for (auto& entry : fs::recursive_directory_iterator(root_)) {
    std::string rel = fs::relative(entry.path(), root_).string();
    EXPECT_EQ(rel.rfind("vae-player", 0), 0u) << rel;
  }
}

// A leading dot becomes an underscore while later dots stay, which rules out "." and ".." as
// folder names. Separators and control characters such as newline are replaced one for one, an
// empty name becomes "_", and length stops at 255, the usual limit for a file name.
TEST(RegistryKey, SanitisedNames) {
  EXPECT_EQ(RegistryKey::SanitiseName("skyloom"), "skyloom");
  EXPECT_EQ(RegistryKey::SanitiseName("Precalc..."), "Precalc...");
  EXPECT_EQ(RegistryKey::SanitiseName(".."), "_.");
  EXPECT_EQ(RegistryKey::SanitiseName(".hidden"), "_hidden");
  EXPECT_EQ(RegistryKey::SanitiseName("a/b\\c\n"), "a_b_c_");
  EXPECT_EQ(RegistryKey::SanitiseName(""), "_");
  EXPECT_EQ(RegistryKey::SanitiseName(std::string(400, 'n').c_str()).size(), 255u);
}

TEST_F(SettingsTest, RunSetupWithoutDisplayUsesTheStoredValues) {
  Settings stored = Named("skyloom");
  stored.xRes = 800;
  stored.yRes = 600;
  stored.SaveToRegistry();
  // Kept to show that RunSetup leaves the stored text as it was.
  std::string before = ValuesOf("skyloom");

  // Has no demo name of its own, so both the name and the resolution checked below must come out
  // of RunSetup.
  Settings s;
  s.SetDefaults();
  BeginStdout();
  EXPECT_TRUE(s.RunSetup());
  std::string out = EndStdout();
  EXPECT_STREQ(s.demoName, "skyloom");
  EXPECT_EQ(s.xRes, 800);
  EXPECT_EQ(out.rfind("Demo: skyloom\n", 0), 0u) << out;
  EXPECT_NE(out.find("Resolution is 800x600.\n"), std::string::npos);
  EXPECT_NE(out.find("Sound is on.\nAntialiasing is on.\nFullscreen is on.\n"
                     "Alternative mode is off.\nResolution is 800x600.\nTexture mode is 2.\n"
                     "Looping is off\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(ValuesOf("skyloom"), before);
}

}  // namespace
