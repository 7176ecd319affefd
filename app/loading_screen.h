// LoadingScreen: a still image with a progress bar, redrawn each time the file system closes
// a file while the composition loads (between Show and Hide, as the file system's close
// callback). Each step also pumps one window message: Escape or a closed window ends the process at once
// with exit code 1 ("Loading interrupted."), since a half-loaded composition cannot be torn
// down in order. Single-threaded; the step runs inside whatever loader closes a file.
//
// The step draws with the matrices it finds, but puts back the GL state it changes itself (the
// enables, unit 0's bindings, the active unit and the current colour), so loaders that draw
// between two steps see what they left.
#pragma once

class FileSystem;
class GlWindow;
struct Texture;
class TextureManager;

class LoadingScreen {
 public:
  LoadingScreen() = default;
  // Hides the screen if it still shows.
  ~LoadingScreen();
  LoadingScreen(const LoadingScreen&) = delete;
  LoadingScreen& operator=(const LoadingScreen&) = delete;

  // `path` is a buffer of at least 260 bytes holding the "-loading" image or nothing. An empty
  // buffer is filled from the string table; "NONE" in any case means no image. An image that
  // cannot be loaded (missing, of an unknown kind, not decoding, of sides the texture loader
  // refuses) leaves the screen white with the black bar and a "Warning: " line; it is decoded
  // once on trial for that, as the map loaders stop the program on such images. Makes Step the
  // file system's close callback.
  void Show(char* path, GlWindow* window, TextureManager* textures, FileSystem* files);
  // Advances the bar by one step (wrapping after the step count), draws it, pumps one message
  // and swaps.
  void Step();
  // Removes the callback and releases the loading texture; the step stays readable.
  void Hide();

  // The current step (0 ... count - 1) and the count in force.
  int CurrentStep() const { return step_; }
  int StepCount() const { return stepCount_; }

 private:
  static void OnFileClosed(void* self) { static_cast<LoadingScreen*>(self)->Step(); }

  GlWindow* window_ = nullptr;
  TextureManager* textures_ = nullptr;
  FileSystem* files_ = nullptr;
  Texture* image_ = nullptr;
  int stepCount_ = 16;
  int step_ = 0;
};

// The step count from the string table's text: 16 without an entry, 23 for a number that is 0,
// negative or not a number.
int LoadingStepCount(const char* entry);
