// The loading screen: a still image with a progress bar, redrawn each time the file system
// closes a file while the composition loads.
//
// The file system calls its close callback without arguments, so the window, the loading
// texture and the step counters are the module's own process-wide state between Show and Hide.
// Each step also pumps one window message: Escape or a closed window ends the process at once
// with exit code 1 ("Loading interrupted."), since a half-loaded composition cannot be torn
// down in order. Single-threaded; the step runs inside whatever loader closes a file.
//
// The step draws with the matrices it finds, but puts back the GL state it changes itself (the
// enables, unit 0's bindings, the active unit and the current colour), so loaders that draw
// between two steps see what they left.
#pragma once

class FileSystem;
class GlWindow;
class TextureManager;

// `path` is a buffer of at least 260 bytes holding the "-loading" image or nothing. An empty
// buffer is filled from the string table; "NONE" in any case means no image. An image that
// cannot be loaded (missing, of an unknown kind, not decoding, of sides the texture loader
// refuses) leaves the screen white with the black bar and a "Warning: " line; it is decoded
// once on trial for that, as the map loaders stop the program on such images. Installs ProgressStep as the
// close callback.
void ShowLoadingScreen(char* path, GlWindow* window, TextureManager* textures, FileSystem* files);
// The close callback: advances the bar by one step (wrapping after the step count), draws it,
// pumps one message and swaps.
void ProgressStep();
// Removes the callback and releases the loading texture.
void HideLoadingScreen();

// The step count from the string table's text: 16 without an entry, 23 for a number that is 0,
// negative or not a number.
int LoadingStepCount(const char* entry);
// The current step (0 ... count - 1) and the count in force.
int LoadingStep();
int LoadingSteps();
