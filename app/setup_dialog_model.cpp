/*
 * Holds the setup dialog's state and rules apart from any toolkit. InitSetupDialog turns a
 * Settings record into list entries, selections and a gamma position in hundredths; ScrollGamma
 * and SetupDialogCommand apply user actions, and CopySetupDialogBack converts the state back into
 * the record. The view writes the check boxes and list selections straight into the model, so only
 * gamma and the closing commands pass through functions here.
 */
#include "app/setup_dialog_model.h"

#include <cmath>
#include <cstdio>

// The GTK view creates the controls in this order and gives the first one the initial focus. It
// replaces the gamma label's text with the model's own.
const SetupControl kSetupDialogControls[kSetupControlCount] = {
    {kSetupRun, SetupControlKind::DefaultButton, "Run!", 105, 95, 50, 14, true},
    {kSetupQuit, SetupControlKind::Button, "Quit", 160, 95, 50, 14, true},
    {kSetupResolution, SetupControlKind::DropDownList, "", 7, 7, 100, 83, true},
    {kSetupNoId, SetupControlKind::Label, "Resolution", 7, 22, 46, 8, true},
    {kSetupFullscreen, SetupControlKind::CheckBox, "Fullscreen", 7, 33, 99, 10, true},
    {kSetupSound, SetupControlKind::CheckBox, "Sound", 7, 45, 37, 10, true},
    {kSetupTextureQuality, SetupControlKind::DropDownList, "", 111, 7, 98, 83, true},
    {kSetupNoId, SetupControlKind::Label, "Texture quality", 111, 22, 47, 8, true},
    {kSetupAntialiasing, SetupControlKind::CheckBox, "Antialiasing", 110, 34, 51, 10, true},
    {kSetupAltmode, SetupControlKind::CheckBox, "Alternative mode", 110, 45, 69, 10, false},
    {kSetupLoop, SetupControlKind::CheckBox, "Loop", 7, 57, 32, 10, true},
    {kSetupGamma, SetupControlKind::ScrollBar, "", 5, 70, 150, 11, true},
    {kSetupGammaText, SetupControlKind::Label, "Gamma: 1.0", 160, 74, 55, 10, true},
};

const Resolution kBuiltInResolutions[kBuiltInResolutionCount] = {
    {640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};

const char* const kTextureQualityTexts[3] = {"Perfect textures", "Only bump maps compressed",
                                             "All textures compressed"};

static void ShowGamma(SetupDialogModel* dialog, int position) {
  std::snprintf(dialog->gammaText, sizeof dialog->gammaText, "Gamma: %.2f", float(position) * 0.01f);
}

// Entries go in at the top, as the list was filled one insert at a time.
static void InsertResolution(SetupDialogModel* dialog, Resolution r) {
  // Moves entries down from the bottom so that none is overwritten before it is copied. The arrays
  // have room for the built-in entries plus one, so the caller may add just one more.
  for (int i = dialog->resolutionCount; i > 0; --i) {
    dialog->resolutions[i] = dialog->resolutions[i - 1];
    std::snprintf(dialog->resolutionTexts[i], sizeof dialog->resolutionTexts[i], "%s",
                  dialog->resolutionTexts[i - 1]);
  }
  dialog->resolutions[0] = r;
  std::snprintf(dialog->resolutionTexts[0], sizeof dialog->resolutionTexts[0], "%ix%i", r.width,
                r.height);
  ++dialog->resolutionCount;
}

// Takes a long because std::lround returns one; clamping before the cast keeps a huge stored gamma
// from being narrowed to a wrong int.
static int ClampGammaPosition(long position) {
  if (position < kGammaPositionMin) return kGammaPositionMin;
  if (position > kGammaPositionMax) return kGammaPositionMax;
  return int(position);
}

void InitSetupDialog(SetupDialogModel* dialog, const Settings& settings) {
  *dialog = SetupDialogModel{};
  for (const Resolution& r : kBuiltInResolutions) InsertResolution(dialog, r);
  dialog->resolutionSelection = -1;
  // After the top inserts the list runs from 1280x1024 down to 640x480, so a stored 640x480
  // selects index 3.
  for (int i = 0; i < dialog->resolutionCount; ++i)
    if (dialog->resolutions[i].width == settings.xRes &&
        dialog->resolutions[i].height == settings.yRes)
      dialog->resolutionSelection = i;
  if (dialog->resolutionSelection < 0) {
    // An unlisted size such as 1920x1080 becomes the new top entry, which is why the selection is
    // 0.
    InsertResolution(dialog, {settings.xRes, settings.yRes});
    dialog->resolutionSelection = 0;
  }

  // A stored quality outside the list would leave it without a selection and hand back -1 as
  // TexDetail; the default quality is shown instead.
  dialog->textureSelection =
      settings.texDetail >= 0 && settings.texDetail <= 2 ? settings.texDetail : 2;

  dialog->fullscreen = settings.fullscreen;
  dialog->sound = settings.sound;
  dialog->altmode = settings.altmode;
  dialog->antialiasing = settings.antialiase;
  dialog->loop = settings.loop;

  // Rounded like the saved hundredths, so that an unchanged gamma comes back unchanged. A
  // scroll bar holds no position outside its range; the text shows what the bar will give back.
  dialog->gammaPosition = ClampGammaPosition(std::lround(settings.gamma * 100.0f));
  // Runs after the clamp, so a stored gamma of 3.0 gives position 240 and the text "Gamma: 2.40".
  ShowGamma(dialog, dialog->gammaPosition);

  // The caption and ": " take 7 characters, so with a name of up to 255 and the terminator the
  // text fits the 264-byte buffer.
  std::snprintf(dialog->caption, sizeof dialog->caption, "%s: %s", kSetupDialogResourceCaption,
                settings.demoName);
}

bool SetupDialogCommand(int id, int* result) {
  if (id == kSetupRun) {
    *result = 1;
    return true;
  }
  if (id == kSetupQuit) {
    *result = 0;
    return true;
  }
  // Other ids leave *result untouched and the dialog open.
  return false;
}

// ThumbPosition stores the clamped position and shows that; ThumbTrack shows the position it was
// given and leaves gammaPosition alone, so a drag that is only tracked does not change what is
// copied back.
void ScrollGamma(SetupDialogModel* dialog, GammaScroll request, int position) {
  if (request == GammaScroll::Other) return;
  int shown = position;
  if (request == GammaScroll::ThumbPosition) {
    dialog->gammaPosition = ClampGammaPosition(position);
    shown = dialog->gammaPosition;
  }
  if (position != 65535) ShowGamma(dialog, shown);
}

// An out-of-range selection, such as the -1 of an empty choice, keeps the record's earlier value.
// Gamma is rebuilt from the position, so 115 becomes 1.15, and a stored gamma outside the bar's
// range comes back clamped even if the user never touched it. The demo name is not copied, as the
// dialog cannot change it.
void CopySetupDialogBack(const SetupDialogModel& dialog, Settings* settings) {
  settings->sound = dialog.sound;
  settings->altmode = dialog.altmode;
  settings->fullscreen = dialog.fullscreen;
  settings->antialiase = dialog.antialiasing;
  if (dialog.textureSelection >= 0 && dialog.textureSelection <= 2)
    settings->texDetail = dialog.textureSelection;
  settings->loop = dialog.loop;
  settings->gamma = float(dialog.gammaPosition) * 0.01f;
  if (dialog.resolutionSelection >= 0 && dialog.resolutionSelection < dialog.resolutionCount) {
    const Resolution& r = dialog.resolutions[dialog.resolutionSelection];
    settings->xRes = r.width;
    settings->yRes = r.height;
  }
}
