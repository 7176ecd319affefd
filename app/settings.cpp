#include "app/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/setup_dialog_gtk.h"
#include "app/setup_dialog_model.h"
#include "app/string_table.h"
#include "platform/os/registry_store.h"

// A resolution the dialog lists is any stored one; beyond this no window can be made.
constexpr uint32_t kMaxResolution = 16384;

static const char* OnOff(bool value) { return value ? "on" : "off"; }

void Settings::SetDefaults() { *this = Settings{}; }

bool Settings::RunSetup() {
  if (LoadString(kStringDemoName, demoName, sizeof demoName) > 0)
    std::printf("Demo: %s\n", demoName);
  else
    std::printf("Demoname resource string not found.\n");
  LoadFromRegistry();
  SetupDialogModel dialog;
  InitSetupDialog(&dialog, *this);
  int result = 0;
  // Nobody could answer a dialog without a display; nothing was chosen, so nothing is saved.
  bool asked = ShowSetupDialog(&dialog, &result);
  if (asked) {
    CopySetupDialogBack(dialog, this);
    if (result != 1) {
      std::printf("Quit by lamer.\n");
      return false;
    }
  } else {
    std::printf("No display: setup dialog skipped, using the stored settings.\n");
  }
  std::printf("Sound is %s.\n", OnOff(sound));
  std::printf("Antialiasing is %s.\n", OnOff(antialiase));
  std::printf("Fullscreen is %s.\n", OnOff(fullscreen));
  std::printf("Alternative mode is %s.\n", OnOff(altmode));
  std::printf("Resolution is %ix%i.\n", xRes, yRes);
  std::printf("Texture mode is %i.\n", texDetail);
  std::printf("Looping is %s\n", OnOff(loop));
  if (asked) SaveToRegistry();
  return true;
}

void Settings::LoadFromRegistry() {
  RegistryKey software, group, demo;
  // A registry always has HKEY_CURRENT_USER/Software; the store makes it on the first run, so
  // a first run reports the missing group key, not a missing Software key.
  if (!software.Create(nullptr, "Software")) {
    std::printf(" HKEY_CURRENT_USER/Software\n");
    return;
  }
  if (!group.Open(&software, "Vetra")) {
    std::printf(" HKEY_CURRENT_USER/Software/Vetra\n");
    return;
  }
  if (!demo.Open(&group, demoName)) {
    std::printf(" HKEY_CURRENT_USER/Software/Vetra/%s\n", demoName);
    return;
  }
  // Stored values are anyone's to edit, and without a display no dialog puts them in range:
  // they are held to what the dialog can set (a gamma of 0 would make the screen black).
  uint32_t v;
  if (demo.QueryValue("Fullscreen", &v)) fullscreen = v != 0;
  if (demo.QueryValue("Sound", &v)) sound = v != 0;
  if (demo.QueryValue("Antialiase", &v)) antialiase = v != 0;
  if (demo.QueryValue("Altmode", &v)) altmode = v != 0;
  if (demo.QueryValue("Loop", &v)) loop = v != 0;
  if (demo.QueryValue("XRes", &v) && v >= 1 && v <= kMaxResolution) xRes = int32_t(v);
  if (demo.QueryValue("YRes", &v) && v >= 1 && v <= kMaxResolution) yRes = int32_t(v);
  // The dialog shows an unknown texture mode as its last one.
  if (demo.QueryValue("TexDetail", &v)) texDetail = int32_t(std::min<uint32_t>(v, 2));
  if (demo.QueryValue("Gamma", &v))
    gamma = float(std::clamp<uint32_t>(v, kGammaPositionMin, kGammaPositionMax)) * 0.01f;
}

void Settings::SaveToRegistry() const {
  RegistryKey software, group, demo;
  if (!software.Create(nullptr, "Software") || !group.Create(&software, "Vetra") ||
      !demo.Create(&group, demoName))
    return;
  // Rounded, not truncated: 1.15 is 1.1499999 in single precision, and truncating it would
  // store 114 and lower the gamma by a hundredth on every run.
  float hundredths = std::nearbyint(gamma * 100.0f);
  // One write for the whole set, so a kill during the save never mixes old and new values.
  demo.SetValues({{"Fullscreen", fullscreen ? 1 : 0},
                  {"Sound", sound ? 1 : 0},
                  {"Antialiase", antialiase ? 1 : 0},
                  {"Altmode", altmode ? 1 : 0},
                  {"Loop", loop ? 1 : 0},
                  {"XRes", uint32_t(xRes)},
                  {"YRes", uint32_t(yRes)},
                  {"TexDetail", uint32_t(texDetail)},
                  {"Gamma", hundredths > 0 ? uint32_t(hundredths) : 0}});
}
