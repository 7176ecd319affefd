// Settings: the choices of the setup dialog, kept per demo in the user's registry under
// Software/Vetra/<demo name>.
//
// Without a display the dialog cannot be shown: RunSetup then says so on the console and goes on
// with the stored (or default) values, as if "Run!" had been pressed, and saves nothing. With a
// display the dialog (app/setup_dialog_*) shows them; "Run!" saves what it leaves in the record.
#pragma once

#include <cstdint>

struct Settings {
  bool fullscreen = true;
  bool sound = true;
  bool altmode = false;
  bool antialiase = true;
  bool loop = false;
  int32_t xRes = 640;
  int32_t yRes = 480;
  int32_t texDetail = 2;  // 0 perfect, 1 only bump maps compressed, 2 all textures compressed
  char demoName[256] = {};
  float gamma = 1.0f;

  void SetDefaults();
  // The setup flow: demo name from the string table, stored values, the dialog, the summary
  // lines, and the stored values written back. False when the user quits.
  bool RunSetup();
  void LoadFromRegistry();
  void SaveToRegistry() const;
};
