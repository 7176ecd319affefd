// Writes every picture, texture and mesh of the showcase demo, and the description of its
// instancing scene, into one folder (gfx/, maps/, meshes/). Run by the build.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "demo/showcase/media/instance_scene.h"
#include "demo/showcase/media/meshes.h"
#include "demo/showcase/media/pictures.h"

namespace {

// One label picture: the file name without folder or extension, the text drawn on it, and whether
// it uses the 512 x 64 format instead of 256 x 32.
struct LabelText {
  const char* file;
  const char* text;
  bool large;
};

// Adding a row is enough to get another label, since main walks the whole table. File names must
// be unique, because two equal ones lead to the same path. The text has to fit its format's width,
// as Label does not shrink it.
const LabelText kLabels[] = {
    {"t_blend", "BLEND MODES", true},
    {"t_effects", "POST EFFECTS", true},
    {"t_images", "VIDEO AND IMAGES", true},
    {"t_nested", "NESTED COMPOSITIONS", true},
    {"t_shaders", "MATERIAL SHADERS", true},
    {"t_instances", "INSTANCES + LIGHTS", true},
    {"l_normal", "NORMAL", false},
    {"l_additive", "ADDITIVE", false},
    {"l_multiply", "MULTIPLY", false},
    {"l_subtractive", "SUBTRACTIVE", false},
    {"l_screen", "SCREEN", false},
    {"l_previous", "PREVIOUS (=ADD)", false},
    {"l_blur", "BLUR (FEEDBACK)", false},
    {"l_noise", "NOISE", false},
    {"l_brightness", "BRIGHTNESS/CONTRAST", false},
    {"l_invert", "INVERT", false},
    {"l_twirl", "TWIRL", false},
    {"l_glow", "GLOW", false},
    {"l_video", "AVI VIDEO", false},
    {"l_tga", "TGA", false},
    {"l_png", "PNG WITH ALPHA", false},
    {"l_jpeg", "JPEG", false},
    {"l_greyjpeg", "GREYSCALE JPEG", false},
    {"l_vw2", "VW2 WAVELET", false},
    {"l_asis", "AS IS", false},
    {"l_offset", "OFFSET +1 S", false},
    {"l_stretch", "STRETCH X2 (SLOWER)", false},
    {"l_frozen", "FROZEN AT 0.5 S", false},
    {"l_gl1texture", "GL1 TEXTURE", false},
    {"l_multibase", "MULTIBASE + DETAIL", false},
    {"l_arbenv", "ARB ENV CUBE MAP", false},
    {"l_opacity", "GL1 OPACITY MAP", false},
    {"l_bump", "BUMP MAP", false},
    {"l_bump2", "BUMP2: BUMP + DETAIL", false},
    {"l_glass", "GLASS", false},
    {"l_crystal", "CRYSTAL", false},
    {"l_water", "WATER RIPPLES", false},
    {"l_tonal", "TONAL HATCHING", false},
    {"l_fur", "FUR SHELLS", false},
    {"l_all", "ALL ELEVEN TOGETHER", false},
    {"l_instances", "INSTANCED BLOCKS", false},
    {"l_loop", "LOOPING CAMERA", false},
};

// Indexed by the face number that SkyFace switches on, so the order must match its cases: 2 is the
// face with y = 1 and is written as sky_UP.jpg.
const char* kSkyFaces[] = {"LF", "RT", "UP", "DN", "FR", "BK"};

}  // namespace

int main(int argc, char** argv) {
  // The count is tested first, so argv[1] is read only when it exists.
  if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
    std::printf("usage: showcase_media OUTPUT_FOLDER\n"
                "Writes the showcase demo's generated pictures (gfx/), textures (maps/), meshes (meshes/)\n"
                "and its instancing scene description (instances.json) into OUTPUT_FOLDER.\n");
    // A lone --help succeeds; a missing or surplus argument prints the same text but returns 1, so
    // a build step with a wrong command line fails.
    return argc == 2 ? 0 : 1;
  }
  namespace fs = std::filesystem;
  const fs::path out = argv[1];
  std::error_code error;
  for (const char* sub : {"gfx", "maps", "meshes"}) fs::create_directories(out / sub, error);
  if (error) {
    std::fprintf(stderr, "Error: cannot create folders in %s: %s\n", argv[1], error.message().c_str());
    return 1;
  }
  // These helpers only put paths together and create nothing, which is why the folders are made
  // before the first writer runs.
  auto gfx = [&](const std::string& name) { return (out / "gfx" / name).string(); };
  auto maps = [&](const std::string& name) { return (out / "maps" / name).string(); };
  auto meshes = [&](const std::string& name) { return (out / "meshes" / name).string(); };

  // The &= below always evaluates its right side, so a failed file does not keep the later ones
  // from being written. A single failure still leaves ok false to the end.
  bool ok = true;
  ok &= TitleCard("VAE PLAYER", "A SHOWCASE IN 60 SECONDS").WritePng(gfx("title.png"), true);
  ok &= TitleCard("THE END", "ALL MEDIA MADE AT BUILD TIME").WritePng(gfx("endcard.png"), true);
  ok &= TitleCard("LOADING", "VAE PLAYER SHOWCASE").WritePng(gfx("loading.png"), false);
  for (const LabelText& l : kLabels) ok &= Label(l.text, l.large).WritePng(gfx(std::string(l.file) + ".png"), true);
  ok &= Plasma(256).WritePng(gfx("plasma.png"), false);
  // Drawn once and written three times, so the PNG, the colour JPEG and the grey JPEG show the
  // same picture and differ only by their format.
  Picture landscape = Landscape(512);
  ok &= landscape.WritePng(gfx("landscape.png"), false);
  ok &= landscape.WriteJpeg(gfx("landscape.jpg"), false, 90);
  ok &= landscape.WriteJpeg(gfx("landscape_grey.jpg"), true, 90);
  ok &= Backdrop(256).WritePng(gfx("backdrop.png"), false);
  // Orb, star, dial and hand carry their outline in the alpha channel alone. Written without it,
  // the hand, for one, would be a plain square of a single colour.
  ok &= Orb(256).WritePng(gfx("orb.png"), true);
  ok &= Star(256).WritePng(gfx("star.png"), true);
  ok &= Checker(256, "TGA").WriteTga(gfx("tiles.tga"));
  ok &= Dial(256).WritePng(gfx("dial.png"), true);
  ok &= Hand(256).WritePng(gfx("hand.png"), true);

  // Both brick maps use the same layout in coordinates from 0 to 1, so the joints of the height
  // map fall on those of the colour map.
  ok &= Bricks(256).WritePng(maps("bricks.png"), false);
  ok &= BrickHeights(256).WritePng(maps("bricks_h.png"), false);
  ok &= Detail(256).WritePng(maps("detail.png"), false);
  ok &= Marble(256).WriteJpeg(maps("marble.jpg"), false, 90);
  for (int f = 0; f < 6; ++f) ok &= SkyFace(128, f).WriteJpeg(maps(std::string("sky_") + kSkyFaces[f] + ".jpg"), false, 92);
  ok &= Holes(256).WritePng(maps("holes.png"), false);
  // The level becomes part of the name: ll0.png holds one stroke direction, ll1.png two and
  // ll2.png three.
  for (int level = 0; level < 3; ++level) ok &= Hatching(128, level).WritePng(maps("ll" + std::to_string(level) + ".png"), false);
  ok &= FurSpeckles(128).WritePng(maps("fur.png"), false);
  ok &= LightPools(512).WritePng(maps("lightpools.png"), false);

  ok &= WriteSphere(meshes("sphere.obj"), 1.0f, 32, 16);
  ok &= WriteSphere(meshes("fursphere.obj"), 80.0f, 32, 16);
  ok &= WriteTorus(meshes("torus.obj"), 0.8f, 0.35f, 48, 16);
  ok &= WriteCube(meshes("cube.obj"), 1.0f);
  ok &= WriteGrid(meshes("pool.obj"), 1.3f, 24, 2);
  ok &= WriteGrid(meshes("floor.obj"), 10.0f, 24, 6);
  ok &= WriteInstanceScene((out / "instances.json").string());
  // Reports any failed writer to the build through the exit code.
  return ok ? 0 : 1;
}
