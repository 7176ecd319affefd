/*
 * Checks the setup dialog's logic without opening a window, by moving data from a settings record
 * into the dialog model and back. InitSetupDialog fills the model from the record, ScrollGamma or
 * direct field changes stand in for the user, and CopySetupDialogBack writes the model into a
 * record again. The model has to be filled before the other two steps, since they work on its
 * resolution list and gamma position. Most tests are tables whose rows start from a default
 * record, so a row states just what differs. Gamma is a float in the record and whole hundredths
 * in the model, and much of the checking is about that conversion.
 */
#include "app/setup_dialog_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/settings.h"

namespace {

// A default record carrying the given demo name, which ends up in the dialog's caption. The
// defaults come first so that they cannot overwrite the name.
Settings Named(const char* name) {
  Settings s;
  s.SetDefaults();
  std::snprintf(s.demoName, sizeof s.demoName, "%s", name);
  return s;
}

// Copies just the first resolutionCount entries; the count is 4, or 5 when the stored resolution
// gets its own line.
std::vector<std::string> ResolutionTexts(const SetupDialogModel& d) {
  return {d.resolutionTexts, d.resolutionTexts + d.resolutionCount};
}

// In list order, so the default 640x480 is selection 3.
const std::vector<std::string> kBuiltInList = {"1280x1024", "1024x768", "800x600", "640x480"};

// One row: stored changes a default record before the model is filled, and the remaining fields
// are what the model must then show.
struct InitCase {
  const char* name;
  std::function<void(Settings*)> stored;
  std::vector<std::string> list;
  int resolution;
  int texture;
  bool fullscreen, sound, antialiasing, altmode, loop;
  int gamma;
  const char* gammaText;
};

// A built-in entry is selected only when width and height both match it: 800x480 takes its width
// from one entry and its height from another, so it gets its own line at index 0. A texture
// quality outside 0 to 2 falls back to 2, and gamma is limited to positions 10 to 240.
TEST(SetupDialogModel, InitialStateFollowsTheLoadedRecord) {
  const InitCase cases[] = {
      {"defaults", [](Settings*) {}, kBuiltInList, 3, 2, true, true, true, false, false, 100,
       "Gamma: 1.00"},
      {"built-in resolution", [](Settings* s) { s->xRes = 1024, s->yRes = 768; }, kBuiltInList, 1,
       2, true, true, true, false, false, 100, "Gamma: 1.00"},
      {"own resolution on top",
       [](Settings* s) { s->xRes = 1152, s->yRes = 864; },
       {"1152x864", "1280x1024", "1024x768", "800x600", "640x480"}, 0, 2, true, true, true, false,
       false, 100, "Gamma: 1.00"},
      {"width of one, height of another",
       [](Settings* s) { s->xRes = 800, s->yRes = 480; },
       {"800x480", "1280x1024", "1024x768", "800x600", "640x480"}, 0, 2, true, true, true, false,
       false, 100, "Gamma: 1.00"},
      {"every box the other way",
       [](Settings* s) {
         s->fullscreen = false, s->sound = false, s->antialiase = false, s->altmode = true,
         s->loop = true;
       },
       kBuiltInList, 3, 2, false, false, false, true, true, 100, "Gamma: 1.00"},
      {"perfect textures", [](Settings* s) { s->texDetail = 0; }, kBuiltInList, 3, 0, true, true,
       true, false, false, 100, "Gamma: 1.00"},
      {"quality outside the list", [](Settings* s) { s->texDetail = 7; }, kBuiltInList, 3, 2, true,
       true, true, false, false, 100, "Gamma: 1.00"},
      {"stored gamma 150", [](Settings* s) { s->gamma = float(150u) * 0.01f; }, kBuiltInList, 3, 2,
       true, true, true, false, false, 150, "Gamma: 1.50"},
      // 15 * 0.01 * 100 is 14.999999 in single precision: truncation would put the bar at 14.
      {"stored gamma 15", [](Settings* s) { s->gamma = float(15u) * 0.01f; }, kBuiltInList, 3, 2,
       true, true, true, false, false, 15, "Gamma: 0.15"},
      {"gamma above the bar", [](Settings* s) { s->gamma = 3.0f; }, kBuiltInList, 3, 2, true, true,
       true, false, false, 240, "Gamma: 2.40"},
      {"gamma below the bar", [](Settings* s) { s->gamma = 0.0f; }, kBuiltInList, 3, 2, true, true,
       true, false, false, 10, "Gamma: 0.10"},
  };
  for (const InitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets a new record and a new model, so nothing carries over from the row before.
    Settings s = Named("skyloom");
    c.stored(&s);
    SetupDialogModel d;
    InitSetupDialog(&d, s);
    EXPECT_STREQ(d.caption, "Vetra: skyloom");
    EXPECT_EQ(ResolutionTexts(d), c.list);
    EXPECT_EQ(d.resolutionSelection, c.resolution);
    EXPECT_EQ(d.textureSelection, c.texture);
    EXPECT_EQ(d.fullscreen, c.fullscreen);
    EXPECT_EQ(d.sound, c.sound);
    EXPECT_EQ(d.antialiasing, c.antialiasing);
    EXPECT_EQ(d.altmode, c.altmode);
    EXPECT_EQ(d.loop, c.loop);
    EXPECT_EQ(d.gammaPosition, c.gamma);
    EXPECT_STREQ(d.gammaText, c.gammaText);
  }
}

// Run gives 1 and Quit gives 0. For any other id here, including 0, the result must not be written
// at all; -7 is a value neither button produces, so it reveals a stray write.
TEST(SetupDialogModel, OnlyRunAndQuitEndTheDialog) {
  struct {
    int id;
    bool ends;
    int result;
  } cases[] = {{kSetupRun, true, 1},          {kSetupQuit, true, 0},  {kSetupResolution, false, -7},
               {kSetupFullscreen, false, -7}, {kSetupGamma, false, -7}, {0, false, -7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    int result = -7;
    EXPECT_EQ(SetupDialogCommand(c.id, &result), c.ends);
    EXPECT_EQ(result, c.result);
  }
}

// Position and text are separate state. Tracking to 150 changes the text to 1.50 but leaves the
// position at 100, while releasing at 130 changes both. Released positions are clamped, 400 to 240
// and 3 to 10. The value 65535 never changes the text: tracked it has no effect, and released it
// moves the position to 240 while the text stays at 0.10.
TEST(SetupDialogModel, OnlyTheReleasedThumbMovesTheGamma) {
  struct Step {
    GammaScroll request;
    int position;
    int expectPosition;
    const char* expectText;
  };
  // One dialog, a sequence of requests: each row starts where the one before left it.
  const Step steps[] = {
      {GammaScroll::ThumbTrack, 150, 100, "Gamma: 1.50"},
      {GammaScroll::ThumbTrack, 65535, 100, "Gamma: 1.50"},
      {GammaScroll::ThumbPosition, 130, 130, "Gamma: 1.30"},
      {GammaScroll::Other, 200, 130, "Gamma: 1.30"},
      {GammaScroll::ThumbPosition, 115, 115, "Gamma: 1.15"},
      {GammaScroll::ThumbPosition, 400, 240, "Gamma: 2.40"},
      {GammaScroll::ThumbPosition, 3, 10, "Gamma: 0.10"},
      {GammaScroll::ThumbPosition, 65535, 240, "Gamma: 0.10"},
  };
  SetupDialogModel d;
  // Filled once, outside the loop, because the rows depend on each other; the starting position is
  // the default 100.
  InitSetupDialog(&d, Named("skyloom"));
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(int(s.request)) + " " + std::to_string(s.position));
    ScrollGamma(&d, s.request, s.position);
    EXPECT_EQ(d.gammaPosition, s.expectPosition);
    EXPECT_STREQ(d.gammaText, s.expectText);
  }
}

// One round trip: stored prepares the record, user changes the model, and expect describes the
// difference the copy back must make.
struct CopyCase {
  const char* name;
  std::function<void(Settings*)> stored;
  std::function<void(SetupDialogModel*)> user;
  std::function<void(Settings*)> expect;  // applied to the stored record
};

// The selection is an index into the list as shown. With 1152x864 on top, index 3 is 800x600;
// without it, index 3 would be 640x480. A stored quality of -3 comes back as 2, because the model
// keeps the entry it shows and not the odd value.
TEST(SetupDialogModel, EveryControlIsCopiedBackIntoTheRecord) {
  const CopyCase cases[] = {
      {"untouched dialog gives back what it got", [](Settings*) {}, [](SetupDialogModel*) {},
       [](Settings*) {}},
      {"own resolution is given back",
       [](Settings* s) { s->xRes = 1152, s->yRes = 864; }, [](SetupDialogModel*) {},
       [](Settings*) {}},
      {"top entry", [](Settings*) {}, [](SetupDialogModel* d) { d->resolutionSelection = 0; },
       [](Settings* s) { s->xRes = 1280, s->yRes = 1024; }},
      {"built-in below an own entry", [](Settings* s) { s->xRes = 1152, s->yRes = 864; },
       [](SetupDialogModel* d) { d->resolutionSelection = 3; },
       [](Settings* s) { s->xRes = 800, s->yRes = 600; }},
      {"fullscreen", [](Settings*) {}, [](SetupDialogModel* d) { d->fullscreen = false; },
       [](Settings* s) { s->fullscreen = false; }},
      {"sound", [](Settings*) {}, [](SetupDialogModel* d) { d->sound = false; },
       [](Settings* s) { s->sound = false; }},
      {"antialiasing", [](Settings*) {}, [](SetupDialogModel* d) { d->antialiasing = false; },
       [](Settings* s) { s->antialiase = false; }},
      {"altmode", [](Settings* s) { s->altmode = true; },
       [](SetupDialogModel* d) { d->altmode = false; }, [](Settings* s) { s->altmode = false; }},
      {"loop", [](Settings*) {}, [](SetupDialogModel* d) { d->loop = true; },
       [](Settings* s) { s->loop = true; }},
      {"texture quality", [](Settings*) {}, [](SetupDialogModel* d) { d->textureSelection = 1; },
       [](Settings* s) { s->texDetail = 1; }},
      {"quality outside the list comes back as the shown one",
       [](Settings* s) { s->texDetail = -3; }, [](SetupDialogModel*) {},
       [](Settings* s) { s->texDetail = 2; }},
      {"released thumb", [](Settings*) {},
       [](SetupDialogModel* d) { ScrollGamma(d, GammaScroll::ThumbPosition, 187); },
       [](Settings* s) { s->gamma = 187 * 0.01f; }},
      {"tracked thumb only shows", [](Settings*) {},
       [](SetupDialogModel* d) { ScrollGamma(d, GammaScroll::ThumbTrack, 187); },
       [](Settings*) {}},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Settings stored = Named("skyloom");
    c.stored(&stored);
    // Copied from the stored record before expect is applied, so every field a row does not
    // mention must come back unchanged. A control that leaks into another field fails here.
    Settings expected = stored;
    c.expect(&expected);

    SetupDialogModel d;
    InitSetupDialog(&d, stored);
    c.user(&d);
    // The copy back writes into a record that already holds the stored values, and the demo name
    // must survive it.
    Settings got = stored;
    CopySetupDialogBack(d, &got);
    EXPECT_EQ(got.fullscreen, expected.fullscreen);
    EXPECT_EQ(got.sound, expected.sound);
    EXPECT_EQ(got.antialiase, expected.antialiase);
    EXPECT_EQ(got.altmode, expected.altmode);
    EXPECT_EQ(got.loop, expected.loop);
    EXPECT_EQ(got.xRes, expected.xRes);
    EXPECT_EQ(got.yRes, expected.yRes);
    EXPECT_EQ(got.texDetail, expected.texDetail);
    EXPECT_FLOAT_EQ(got.gamma, expected.gamma);
    EXPECT_STREQ(got.demoName, "skyloom");
  }
}

// Every stored gamma on the bar comes back from a run with the dialog left alone exactly as
// loaded (hundredths x 0.01), so it cannot creep down a hundredth per run.
TEST(SetupDialogModel, UnchangedGammaComesBackAsLoaded) {
  // Covers every position on the bar, both ends included.
  for (uint32_t hundredths = kGammaPositionMin; hundredths <= kGammaPositionMax; ++hundredths) {
    Settings loaded = Named("skyloom");
    loaded.gamma = float(hundredths) * 0.01f;
    SetupDialogModel d;
    InitSetupDialog(&d, loaded);
    ASSERT_EQ(d.gammaPosition, int(hundredths));
    Settings back = loaded;
    CopySetupDialogBack(d, &back);
    // Compared exactly, where the table above allows a few units of rounding. Position 15 must
    // come back as the same float as 15 * 0.01f; a result that was merely close could round
    // differently on the next load.
    ASSERT_EQ(back.gamma, loaded.gamma) << hundredths;
  }
}

}  // namespace
