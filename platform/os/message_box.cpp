/*
 * Asks questions and shows warnings through SDL, checking HasDisplay on each call, so a headless
 * run takes the caller's default answer and drops a warning without any output.
 */
#include "platform/os/message_box.h"

#include <SDL2/SDL.h>

#include <cstdio>

#include "platform/os/display.h"

bool AskYesNo(const char* text, const char* caption, bool defaultAnswer) {
  if (!HasDisplay()) {
    std::printf("%s: %s [no display: %s]\n", caption, text, defaultAnswer ? "Yes" : "No");
    return defaultAnswer;
  }
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
  };
  const SDL_MessageBoxData box = {SDL_MESSAGEBOX_INFORMATION, nullptr, caption, text, 2, buttons,
                                  nullptr};
  int answer = 0;
  // A box the platform cannot show leaves the decision to the caller's default.
  if (SDL_ShowMessageBox(&box, &answer) != 0) return defaultAnswer;
  // Consent needs id 1, the Yes button; any other id SDL reports counts as No.
  return answer == 1;
}

void ShowWarning(const char* text, const char* caption, SDL_Window* owner) {
  if (!HasDisplay()) return;
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, caption, text, owner);
}
