// The setup dialog without a toolkit: the controls of dialog resource 101, what each one holds,
// and the rules that tie them to a Settings record. A view draws the controls from
// kSetupDialogControls, forwards what the user does to the functions below and shows the model's
// texts; every rule of the dialog is then testable without a display.
//
// The life of a dialog: InitSetupDialog from the loaded record, user actions, a command that ends
// it, then CopySetupDialogBack. The copy back happens however the dialog ended, "Quit" included:
// the record then holds what the user left in the controls, and only the caller decides whether
// it is saved.
#pragma once

#include <cstdint>

#include "app/settings.h"

enum SetupControlId {
  kSetupRun = 1,
  kSetupQuit = 2,
  kSetupResolution = 1000,
  kSetupFullscreen = 1001,
  kSetupSound = 1002,
  kSetupTextureQuality = 1003,
  kSetupAntialiasing = 1004,
  kSetupAltmode = 1005,
  kSetupLoop = 1006,
  kSetupGamma = 1007,
  kSetupGammaText = 1008,
  kSetupNoId = -1,  // the two labels nobody addresses
};

enum class SetupControlKind { DefaultButton, Button, DropDownList, Label, CheckBox, ScrollBar };

// One control of the resource; positions and sizes in dialog units (a quarter of the font's
// average character width, an eighth of its height), so a view scales them by its own font.
struct SetupControl {
  int id;
  SetupControlKind kind;
  const char* text;
  int x, y, width, height;
  bool enabled;
};

constexpr int kSetupDialogWidth = 217;
constexpr int kSetupDialogHeight = 111;
constexpr const char* kSetupDialogResourceCaption = "Vetra";
constexpr int kSetupControlCount = 13;
// In tab order.
extern const SetupControl kSetupDialogControls[kSetupControlCount];

struct Resolution {
  int32_t width, height;
};
constexpr int kBuiltInResolutionCount = 4;
// In table order; the list shows them the other way round.
extern const Resolution kBuiltInResolutions[kBuiltInResolutionCount];
// List index i is TexDetail i.
extern const char* const kTextureQualityTexts[3];

constexpr int kGammaPositionMin = 10;
constexpr int kGammaPositionMax = 240;

struct SetupDialogModel {
  char caption[8 + sizeof Settings::demoName];
  // The resolution list from the top; one entry more than the built-in ones when the stored
  // resolution is none of them.
  Resolution resolutions[kBuiltInResolutionCount + 1];
  char resolutionTexts[kBuiltInResolutionCount + 1][32];
  int resolutionCount;
  int resolutionSelection;
  int textureSelection;
  bool fullscreen, sound, antialiasing, altmode, loop;
  int gammaPosition;
  char gammaText[32];
};

void InitSetupDialog(SetupDialogModel* dialog, const Settings& settings);

// A command from a button (or the cancel of the window's close box and Escape, which carries the
// id of "Quit"). True when it ends the dialog; *result is then the dialog's result, 1 for "Run!".
bool SetupDialogCommand(int id, int* result);

// Thumb tracking only shows the value under the thumb; the released thumb sets it. Arrows and
// page areas change nothing: the gamma is set by dragging the thumb alone.
enum class GammaScroll { ThumbPosition, ThumbTrack, Other };
void ScrollGamma(SetupDialogModel* dialog, GammaScroll request, int position);

void CopySetupDialogBack(const SetupDialogModel& dialog, Settings* settings);
