// Modal questions and warnings. Without a display (see display.h) the question cannot be put,
// so its text goes to the console and the caller's default answer is taken.
#pragma once

struct SDL_Window;

// Yes/No question with the information icon, owned by no window.
bool AskYesNo(const char* text, const char* caption, bool defaultAnswer);
// Warning box with one OK button, owned by `owner` (may be null).
void ShowWarning(const char* text, const char* caption, SDL_Window* owner);
