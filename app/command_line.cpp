/*
 * Turns the arguments into a CommandLine in one pass: the first argument settles help, version,
 * demo or player mode, and the rest are read as options, some of which take the argument after
 * them. Numbers go through strict helpers that accept a text only as a whole. Paths for the
 * composition and the loading image are copied, while the log, archive and capture names stay
 * pointers into argv, which must therefore outlive the CommandLine. Bad capture values end the
 * parse with false; other problems are passed over.
 */
#include "app/command_line.h"

#include <strings.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/string_table.h"

// The destination must hold at least 260 bytes, the size of loadingPath. A longer source is cut to
// 259 characters and stays terminated.
static void CopyPath(char* destination, const char* source) {
  std::snprintf(destination, 260, "%s", source);
}

// Accepts "1.5" but not "", "1.5s", "inf" or anything beyond 1e9 either way. On failure *value
// keeps what it had.
static bool ParseFloat(const char* text, float* value) {
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so a stale value would
  // reject a good number.
  errno = 0;
  double v = std::strtod(text, &end);
  if (end == text || *end != '\0' || errno != 0 || !std::isfinite(v) || std::fabs(v) > 1e9)
    return false;
  *value = float(v);
  return true;
}

// Both limits are inclusive, and they are checked on the long before it is narrowed, so the cast
// cannot lose digits. An overflowing text is caught through errno.
static bool ParseInt(const char* text, int32_t low, int32_t high, int32_t* value) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || v < low || v > high) return false;
  *value = int32_t(v);
  return true;
}

static bool ParseSize(const char* text, int32_t* width, int32_t* height) {
  const char* x = std::strchr(text, 'x');
  if (!x) x = std::strchr(text, 'X');
  // The width has to fit the buffer below: at most 15 characters and the terminator.
  if (!x || x - text >= 16) return false;
  char left[16];
  std::memcpy(left, text, size_t(x - text));
  left[x - text] = '\0';
  // "640x480" is split into "640" and "480". An empty side or a second separator, as in
  // "640x480x2", fails in ParseInt. The width may already be stored when the height is refused.
  return ParseInt(left, 1, 16384, width) && ParseInt(x + 1, 1, 16384, height);
}

// Runs before the options are read, so they add to these settings, and checks on demoMode inside
// the loop do not depend on the order of options.
static void ChooseDemoMode(CommandLine* line) {
  line->demoMode = true;
  LoadString(kStringComposition, line->compositionPath, sizeof line->compositionPath);
  line->remap = true;
  line->archive = true;
  line->topmost = true;
}

// Starts from a fresh CommandLine, so nothing of an earlier parse survives. Help and version
// return at once and leave later arguments unread.
bool ParseCommandLine(int argc, const char* const* argv, CommandLine* line) {
  *line = CommandLine{};
  if (argc < 2) {
    std::printf("No command line. Playing demo.\n");
    ChooseDemoMode(line);
    return true;
  }
  if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
    line->help = true;
    return true;
  }
  if (!std::strcmp(argv[1], "--version")) {
    line->version = true;
    return true;
  }
  // No composition is a name starting with these: they select the demo, with options.
  int first = 2;
  if (!strcasecmp(argv[1], "-demo") || !strcasecmp(argv[1], "-capture")) {
    std::printf("Playing demo.\n");
    ChooseDemoMode(line);
    // "-demo" is used up here, but "-capture" is read again by the loop as an ordinary option:
    // with "player -capture out", the loop starts at 1 and takes "out" as the path.
    first = !strcasecmp(argv[1], "-demo") ? 2 : 1;
  } else {
    std::printf("Starting in player mode.\n");
    std::snprintf(line->compositionPath, sizeof line->compositionPath, "%s", argv[1]);
  }
  for (int i = first; i < argc; ++i) {
    const char* option = argv[i];
    // The next argument is taken as it is, even if it begins with a dash: "-filelog -remap" logs
    // to a file named "-remap" and leaves remapping off. Each branch that uses the value must
    // advance i itself, or the value would be read as an option.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    auto is = [option](const char* name) { return strcasecmp(option, name) == 0; };
    if (is("-filelog")) {
      // As the last argument, an option without its value is dropped with no message; the capture
      // options below return false instead.
      if (!value) continue;
      line->fileLog = value;
      ++i;
      std::printf("Activating file logging to %s.\n", value);
    } else if (is("-loading")) {
      if (!value) continue;
      CopyPath(line->loadingPath, value);
      ++i;
      std::printf("Loading screen %s.\n", line->loadingPath);
    } else if (is("-remap")) {
      line->remap = true;
    } else if (is("-rar")) {
      if (!value) continue;
      line->archiveName = value;
      line->archive = true;
      ++i;
      std::printf("RAR file %s.\n", value);
    } else if (is("-loadlog")) {
      if (!value) continue;
      line->loadLog = value;
      ++i;
      std::printf("Activating texture load logging to %s.\n", value);
    } else if (is("-hidetracks")) {
      line->hidetracks = true;
      std::printf("Generating hidetracks.\n");
    } else if (is("-automode")) {
      line->automode = true;
      line->topmost = true;
      std::printf("Automode enabled.\n");
    } else if (is("-profile")) {
      line->profile = true;
    } else if (is("-watch")) {
      // Demo mode was settled by the first argument, so the answer is final here.
      if (line->demoMode) {
        std::printf("Warning: -watch works in player mode only; ignored.\n");
      } else {
        line->watch = true;
        std::printf("Watching the composition and its files for changes.\n");
      }
    } else if (is("-capture")) {
      // An empty path is refused like a missing one.
      if (!value || !*value) {
        std::printf("Error: -capture needs a folder.\n");
        return false;
      }
      line->capture.path = value;
      ++i;
    } else if (is("-fps")) {
      if (!value || !ParseInt(value, 1, 1000, &line->capture.fps)) {
        std::printf("Error: -fps needs a frame rate from 1 to 1000.\n");
        return false;
      }
      ++i;
    } else if (is("-span")) {
      // The second time lies two places ahead, so it needs a bounds check of its own.
      const char* to = i + 2 < argc ? argv[i + 2] : nullptr;
      CaptureOptions& c = line->capture;
      // The comparisons come last because they need both times parsed. The times go straight into
      // the options, but hasSpan is set only once the pair has passed.
      if (!value || !to || !ParseFloat(value, &c.from) || !ParseFloat(to, &c.to) || c.from < 0 ||
          c.to <= c.from) {
        std::printf("Error: -span needs two times in seconds, 0 <= FROM < TO.\n");
        return false;
      }
      c.hasSpan = true;
      // Skips both times; the loop's own step then moves on to the next option.
      i += 2;
    } else if (is("-size")) {
      if (!value || !ParseSize(value, &line->capture.width, &line->capture.height)) {
        std::printf("Error: -size needs WIDTHxHEIGHT, e.g. 640x480.\n");
        return false;
      }
      ++i;
    } else if (option[0] == '-') {
      // Ignored as before; the warning only tells a mistyped option from a working one.
      std::printf("Warning: unknown option %s ignored.\n", option);
    }
  }
  return true;
}

void PrintUsage() {
  // The whole text is a printf format without arguments, so a percent sign added to it has to be
  // doubled.
  std::printf(
      "usage: player                      play the demo (demo mode, see demo.ini in the README)\n"
      "       player -demo [options]      the demo, with capture options and -profile\n"
      "       player -capture PATH [...]  capture the demo\n"
      "       player COMPOSITION.vae [options]\n"
      "       player DESCRIPTION.json [options]   compiled in memory as vaec compiles it\n"
      "       player --version | --help\n"
      "\n"
      "options (player mode, any case):\n"
      "  -filelog PATH    log every file the player opens and closes to PATH\n"
      "  -loading PATH    show the image PATH while loading\n"
      "  -remap           retry missing files as tga->png, tga->jpg, png->jpg, mp3->ogg\n"
      "  -rar NAME        search the archive \"@demo.rar\" as well (NAME is only reported)\n"
      "  -loadlog PATH    with -automode: play after loading (PATH is only reported: no log\n"
      "                   is written)\n"
      "  -hidetracks      with -automode: play after loading (no tracks are generated)\n"
      "  -automode        windowed 640x480, load everything once and stop\n"
      "  -profile         print the profiler's table at exit\n"
      "  -watch           reload the composition when it or a file it loaded changes, at the\n"
      "                   same time; a version that fails keeps the previous one playing.\n"
      "                   Plays on past the end (as with Loop) until Escape\n"
      "\n"
      "capture (renders at a fixed frame rate instead of the wall clock):\n"
      "  -capture PATH    write every frame as PATH/frame_NNNNNN.png; a PATH ending in .mp4,\n"
      "                   .mkv or .mov is written as one H.264 video with the music instead\n"
      "  -fps N           frames per second, 1 to 1000 (default 30)\n"
      "  -span FROM TO    capture FROM <= t < TO seconds (default: 0 to the end)\n"
      "  -size WxH        frame size (default: the stored resolution)\n"
      "Capture runs windowed and plays nothing out loud (a video gets the music mixed frame by\n"
      "frame); without a display it runs offscreen. Progress goes to standard error. Frame n\n"
      "shows time n / fps, so spans of one capture can be rendered apart (scripts/render).\n"
      "\n"
      "keys: Space restart, P pause, Left/Right 6 seconds back/ahead, Escape quit.\n"
      "player mode also: F1 authoring overlay (time, span with a scrub bar, active layers),\n"
      "  Shift+Left/Right 1 second, comma/period 1 frame while paused, Home the start,\n"
      "  Ctrl+1..9 set a bookmark (kept in COMPOSITION.bookmarks), 1..9 jump to it.\n"
      "SIGINT (Ctrl-C) or SIGTERM end the run within a second; a capture is finished first.\n");
}

void PrintVersion() { std::printf("player %s\n", VAE_PLAYER_VERSION); }
