// The player's entry point: command line, settings, window, extensions, loading, the main loop
// (or a capture) and the teardown, in that order. Every step reports itself on the console.
#include <cstdio>
#include <cstdlib>

#include "app/authoring_host.h"
#include "app/capture.h"
#include "app/command_line.h"
#include "app/composition_source.h"
#include "app/composition_timeline.h"
#include "app/demo_file.h"
#include "app/file_system_setup.h"
#include "app/gl_window.h"
#include "app/interrupt.h"
#include "app/live_composition.h"
#include "app/loading_screen.h"
#include "app/main_loop.h"
#include "app/settings.h"
#include "app/string_table.h"
#include "composition/composition.h"
#include "footage/scene_host.h"
#include "platform/audio/offline_output.h"
#include "platform/os/display.h"
#include "platform/os/fatal.h"
#include "platform/os/heap_retention.h"
#include "platform/os/message_box.h"
#include "platform/os/profiler.h"
#include "platform/os/timer.h"
#include "texture/s3tc_cache.h"
#include "texture/texture_manager.h"
#include "vfs/file_system.h"

// The loop's view of the window and the millisecond timer.
class WindowLoopHost : public LoopHost {
 public:
  explicit WindowLoopHost(GlWindow& window) : window_(window) {}
  uint32_t Now() override { return TimerMilliseconds(); }
  bool WasPressed(int key) override { return window_.WasPressed(key); }
  void Swap() override { window_.Swap(); }
  bool PumpMessages() override { return window_.PumpMessages(); }

 private:
  GlWindow& window_;
};

static void ApplyAutomode(Settings* settings) {
  settings->fullscreen = false;
  settings->sound = true;
  settings->altmode = false;
  settings->antialiase = false;
  settings->xRes = 640;
  settings->yRes = 480;
  std::snprintf(settings->demoName, sizeof settings->demoName, "Precalc...");
}

// A capture draws the same frames in a window of the asked size.
static void ApplyCapture(const CaptureOptions& capture, Settings* settings) {
  settings->fullscreen = false;
  // A video keeps the music, mixed frame by frame on the offline output rather than played
  // against the wall clock; frames in a folder have no sound to keep.
  if (IsVideoPath(capture.path)) {
    UseOfflineAudioOutput(settings->sound);
  } else {
    settings->sound = false;
  }
  if (capture.width > 0) {
    settings->xRes = capture.width;
    settings->yRes = capture.height;
  }
}

int main(int argc, char** argv) {
  // The console log is read as it happens (and by tests through a pipe): one line at a time.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  InstallInterruptHandlers();
  RetainFreedHeap();
  // Mesa runs the GL calls on a thread of its own, so the driver's vertex stage and triangle
  // set-up (llvmpipe's, most of a scene frame's cost) leave the main thread; a mesa_glthread
  // the user set is kept.
  setenv("mesa_glthread", "true", 0);

  CommandLine line;
  if (!ParseCommandLine(argc, argv, &line)) return 1;
  if (line.help) {
    PrintUsage();
    return 0;
  }
  if (line.version) {
    PrintVersion();
    return 0;
  }
  if (line.demoMode) {
    // A demo of one's own: the demo file's entries replace the built-in ones, the composition
    // among them.
    if (!ReadDemoFile(kDemoFileName)) return 1;
    LoadString(kStringComposition, line.compositionPath, sizeof line.compositionPath);
  }

  // A description that does not compile ends the run before anything opens; watch mode waits
  // for it to be mended instead.
  CompositionSource source(line.compositionPath);
  if (!line.watch && !source.Compile()) return 1;

  Settings settings;
  settings.SetDefaults();
  if (line.automode) {
    ApplyAutomode(&settings);
  } else if (!settings.RunSetup()) {
    return 1;
  }
  bool capturing = line.capture.path != nullptr;
  if (capturing) ApplyCapture(line.capture, &settings);

  FileSystem* files = new FileSystem;
  ConfigureFileSystem(*files, line);

  GlWindow* window = new GlWindow;
  // The checks may have to ask, and asking needs the display up.
  OpenDisplay();
  if (!GlWindow::CheckOs()) {
    if (!AskYesNo("You have a not supported OS running.\nThe demo will most likely crash or run "
                  "suboptimal.\n\nTry anyway?",
                  "Warning", true)) {
      std::printf("Wrong OS.\n");
      return 1;
    }
  }
  if (!GlWindow::CheckMemory(128)) {
    if (AskYesNo("You have very little free physical ram.\nThe demo will most likely run jerky.\n"
                 "Closing other applications may help.\n\nTry later?",
                 "Warning", false)) {
      std::printf("Too little memory, and user is nice enough to free some before trying. Good "
                  "user!\n");
      return 1;
    }
  }

  uint32_t flags = 0;
  if (line.demoMode || line.automode) flags |= GlWindow::kTopmost;
  if (settings.fullscreen) flags |= GlWindow::kFullscreen;
  if (settings.antialiase) flags |= GlWindow::kAntialias;
  if (!window->Create(settings.xRes, settings.yRes, 32, flags, settings.demoName))
    FatalExit("GL window init failed.");
  if (!window->LoadWglEntryPoints(false))
    FatalExit("Not all wgl extensions could be loaded. Required: nVidia gef3 or better.");
  if (!window->LoadGlEntryPoints(false))
    FatalExit("Not all gl extensions could be loaded. Required: nVidia gef3 or better.");
  window->SetGamma(settings.gamma);

  TextureManager* textures = new TextureManager;
  textures->fileSystem = files;
  textures->ReadContextLimits();
  textures->s3tc = settings.texDetail >= 2;
  textures->paletteNormalMaps = settings.texDetail >= 1;
  // Compressed levels come from the cache when an earlier run kept them; the precalculation
  // run is the one that keeps them.
  S3tcCache* s3tcCache = new S3tcCache(S3tcCache::DefaultFolder(), line.automode);
  textures->s3tcCache = s3tcCache;
  LoadingScreen loadingScreen;
  loadingScreen.Show(line.loadingPath, window, textures, files);
  // Scenes are drawn in the window's context, so their host goes before the window closes.
  SceneHost* scenes = new SceneHost;

  uint32_t loadStart = TimerMilliseconds();
  Composition* composition = nullptr;
  LiveComposition* live = nullptr;
  Timeline* timeline = nullptr;
  if (line.watch) {
    live = new LiveComposition(line.compositionPath, textures, window, files, scenes, settings.sound);
    live->Start();
    loadingScreen.Hide();
    textures->DumpUsage();
    timeline = live;
  } else {
    composition = new Composition;
    composition->Attach(textures, window, files, scenes);
    std::printf("Loading: %s\n", line.compositionPath);
    if (!source.Load(*composition, settings.sound)) FatalExit("Error loading.");
    composition->TrimToLayers();
    loadingScreen.Hide();
    textures->DumpUsage();
    composition->PrebuildTargets(10);
    composition->WarmUp();
    timeline = new CompositionTimeline(*composition);
  }
  std::printf("Time to load was: %i seconds.\n", int((TimerMilliseconds() - loadStart) / 1000));

  int exitCode = 0;
  if (capturing) {
    if (!RunCapture(*timeline, *window, line.capture)) exitCode = 1;
  } else if (line.automode && !line.hidetracks && !line.loadLog) {
    std::printf("No need to run demo.\n");
  } else {
    // While authoring the composition plays on past its end until Escape.
    bool loop = settings.loop || line.watch;
    if (line.demoMode) {
      WindowLoopHost host(*window);
      RunMainLoop(*timeline, host, loop);
    } else {
      AuthoringHost host(*window, *timeline, [&] { return live ? live->Current() : composition; }, line.compositionPath);
      RunMainLoop(*timeline, host, loop);
    }
  }

  if (live) {
    delete live;
  } else {
    delete timeline;
    delete composition;
  }
  delete scenes;
  textures->FreeAll();
  delete textures;
  delete s3tcCache;
  window->Close();
  delete window;
  files->Deinit();
  delete files;
  if (line.profile) Profiler::Print(stdout);
  if (InterruptSignal()) {
    std::printf("Interrupted.\n");
    return InterruptExitCode();
  }
  return exitCode;
}
