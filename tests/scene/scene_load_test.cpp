/*
 * Builds scene files byte by byte in memory, loads them and checks what the loader keeps, prints
 * and refuses. SceneHeader starts a file with its record counts, TrackHeader and Key append to the
 * same Bytes in the order the loader reads, and LoadBytes hands back the ok flag, the output and
 * the scene. A key's size word counts its kind byte as well as its payload, and times are in
 * ticks, 4800 to the second. Broken structure ends the load with an Error line, while oddities the
 * loader can step over leave a Warning and a usable scene.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "scene/packed_transform.h"
#include "scene/track.h"
#include "tests/scene/scene_bytes.h"

using testing::HasSubstr;
using testing::Not;

namespace {

// A camera pose: identity axes of length 1 at (1, 2, 3), field of view fov.
std::vector<uint8_t> CameraPose(float fov) {
  Bytes b;
  // Axis x: elevation 0 (code 32767.5 -> 32768 is closest to 0), azimuth 0.
  for (int k = 0; k < 3; ++k) b.Zeros(7);
  // The axes take 3 * 7 = 21 bytes and these 9 bring the offset to 30, where fov goes. The pose is
  // then 34 bytes, the least a camera pose may have.
  b.Zeros(9);
  b.Put(fov);
  return b.data;
}

}  // namespace

TEST(SceneLoad, RefusesWrongHeaderWords) {
  Bytes good = SceneHeader({});
  struct Case {
    const char* what;
    size_t offset;
    uint32_t value;
  } cases[] = {{"magic", 0, 0x5752454F}, {"version", 4, 775}, {"second magic", 8, 0}, {"rate", 12, 25}};
  for (const Case& c : cases) {
    // A fresh copy per case keeps the other words right, so the refusal can only come from the one
    // overwritten.
    Bytes b = good;
    std::memcpy(b.data.data() + c.offset, &c.value, 4);
    LoadedScene s = LoadBytes(b.data);
    EXPECT_FALSE(s.ok) << c.what;
    EXPECT_EQ(s.output, "Error: File version or magic check failed.\n") << c.what;
  }
  // The four checked words end at byte 12 + 4 = 16, so 15 bytes is the longest file that cannot
  // hold them.
  for (size_t size : {size_t(0), size_t(7), size_t(15)}) {
    LoadedScene s = LoadBytes(std::vector<uint8_t>(good.data.begin(), good.data.begin() + size));
    EXPECT_FALSE(s.ok) << size;
    EXPECT_EQ(s.output, "Error: File version or magic check failed.\n");
  }
}

// Every record is filled from a track, so counts far beyond the tracks the file can hold are
// refused before the records are allocated; a few records without tracks still load.
TEST(SceneLoad, CountsBeyondWhatTheFileCanHoldAreRefused) {
  // The file is the header alone, 318 bytes, with no track data behind the counts.
  LoadedScene huge = LoadBytes(SceneHeader({.tracks = 65535, .objects = 65535, .cameras = 65535}).data);
  EXPECT_FALSE(huge.ok);
  EXPECT_NE(huge.output.find("Error: the scene counts 65535 objects, more than its 318 bytes can hold.\n"),
            std::string::npos)
      << huge.output;
  LoadedScene few = LoadBytes(SceneHeader({.objects = 3, .cameras = 2, .lights = 1, .materials = 4}).data);
  EXPECT_TRUE(few.ok) << few.output;
}

TEST(SceneLoad, ReportsItsStepsAndSelectsTheFirstCamera) {
  // 480000 ticks / 4800 give the end time of 100 s checked below. The printed lines show raw
  // ticks, the scene fields seconds.
  Bytes b = SceneHeader({.tracks = 1, .cameras = 1}, 0, 480000);
  TrackHeader(b, "cam", 1, 1);
  Key(b, 0, 1, CameraPose(0.75f));
  LoadedScene s = LoadBytes(b.data);
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.output,
            "Time starts at 0 \nTime ends at 480000 \nScene has 1 tracks. Now loading... \n"
            "Scene has 0 objects, 0 lights, 1 cams 0 materials \n"
            "Scene does not have an environment map! \n");
  EXPECT_FLOAT_EQ(s.scene->startTime, 0.0f);
  EXPECT_FLOAT_EQ(s.scene->endTime, 100.0f);
  EXPECT_FLOAT_EQ(s.scene->duration, 100.0f);
  EXPECT_EQ(s.scene->currentCamera, 0);
  ASSERT_NE(s.scene->cameras[0].track, nullptr);
  EXPECT_STREQ(s.scene->cameras[0].track->name, "cam");
}

TEST(SceneLoad, SelectCameraFallsBackToTheInteractiveCamera) {
  LoadedScene s = LoadBytes(SceneHeader({}).data);
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.scene->currentCamera, -1);
  Camera& interactive = s.scene->CurrentCamera();
  EXPECT_EQ(&interactive, &s.scene->interactiveCamera);
  EXPECT_FLOAT_EQ(interactive.fieldOfView, 1.0f);
  EXPECT_FLOAT_EQ(interactive.m[0] * interactive.m[4] * interactive.m[8], 1.0f);

  struct Case {
    int32_t number;
    const char* output;
  } cases[] = {{-1, ""},
               {0, "Wrong cam id 0, switching to interactive cam. \n"},
               {-2, "Wrong cam id -2, switching to interactive cam. \n"}};
  for (const Case& c : cases) {
    // Set to another value first, so that finding -1 afterwards proves SelectCamera wrote it. With
    // no cameras in the file even 0 is out of range; -1 asks for the interactive camera and prints
    // nothing.
    s.scene->currentCamera = 5;
    testing::internal::CaptureStdout();
    s.scene->SelectCamera(c.number);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
    EXPECT_EQ(s.scene->currentCamera, -1);
  }
}

TEST(SceneLoad, KeysOfSizeZeroAndOneHaveNoPayload) {
  Bytes b = SceneHeader({.tracks = 1, .cameras = 1});
  TrackHeader(b, "cam", 3, 1);
  // A size of 0 does not even count the kind byte, yet that byte is in the file. Both keys take 4
  // + 4 + 1 = 9 bytes; skipping the kind for size 0 would put the next key one byte off.
  b.Put(uint32_t(0)).Put(int32_t(4800)).Put(uint8_t(0));
  b.Put(uint32_t(1)).Put(int32_t(9600)).Put(uint8_t(0));
  Key(b, 14400, 1, CameraPose(0.5f));
  LoadedScene s = LoadBytes(b.data);
  ASSERT_TRUE(s.ok) << s.output;
  const Track& track = *s.scene->cameras[0].track;
  ASSERT_EQ(track.keyCount, 3);
  EXPECT_EQ(track.keys[0].payload, nullptr);
  EXPECT_EQ(track.keys[1].payload, nullptr);
  EXPECT_FLOAT_EQ(track.keys[1].time, 2.0f);
  EXPECT_FLOAT_EQ(track.keys[2].time, 3.0f);
  EXPECT_EQ(track.keys[2].size, 35u);
  float fov;
  std::memcpy(&fov, track.keys[2].payload + 30, 4);
  EXPECT_FLOAT_EQ(fov, 0.5f);
}

TEST(SceneLoad, TracksFillTheirRecordsInOrderWhateverTheInterleaving) {
  // The nth track of a type fills the nth record of that type: 0 is an object, 1 a camera, 2 a
  // light. Type 3 takes no record, so it does not shift the tracks after it.
  Bytes b = SceneHeader({.tracks = 6, .objects = 1, .cameras = 2, .lights = 1});
  TrackHeader(b, "cam0", 0, 1);
  TrackHeader(b, "light0", 0, 2);
  TrackHeader(b, "strange", 0, 3);
  TrackHeader(b, "box", 0, 0);
  TrackHeader(b, "cam1", 0, 1);
  TrackHeader(b, "cam2", 0, 1);  // one more than the file has cameras
  LoadedScene s = LoadBytes(b.data);
  ASSERT_TRUE(s.ok) << s.output;
  EXPECT_STREQ(s.scene->cameras[0].track->name, "cam0");
  EXPECT_STREQ(s.scene->cameras[1].track->name, "cam1");
  EXPECT_STREQ(s.scene->lights[0].track->name, "light0");
  EXPECT_STREQ(s.scene->objects[0].track->name, "box");
  EXPECT_THAT(s.output, HasSubstr("Warning: Unknown track type: 3\n"));
  EXPECT_THAT(s.output, HasSubstr("Warning: more camera tracks than cameras; track 'cam2' skipped.\n"));
  EXPECT_THAT(s.output, HasSubstr("Scene has 1 objects, 1 lights, 2 cams 0 materials \n"));
}

TEST(SceneLoad, TrackNameIsCutAtItsLastByte) {
  Bytes b = SceneHeader({.tracks = 1, .lights = 1});
  // A track header is 64 bytes of name, a 16-bit key count, the type and the flags: 68 bytes. This
  // name leaves no room for a terminator, so its last byte is given up for one.
  b.Text(std::string(64, 'n'), 64).Put(uint16_t(0)).Put(uint8_t(2)).Put(uint8_t(7));
  LoadedScene s = LoadBytes(b.data);
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(std::string(s.scene->lights[0].track->name), std::string(63, 'n'));
  EXPECT_EQ(s.scene->lights[0].track->flags, 7);
}

// Each payload is one byte short of what its kind needs.
TEST(SceneLoad, RefusesKeysShorterThanTheirKindNeeds) {
  // Builds a topology payload: 52 fixed bytes, then the vertex data. With 2 vertices, one channel
  // and encoding 0 the data needs 2 * 32 = 64 bytes, so passing 63 gives 115 where 116 are needed.
  auto object4 = [](uint16_t vertices, uint8_t channels, uint8_t encoding, size_t dataBytes) {
    Bytes p;
    p.Zeros(31).Put(uint16_t(0)).Put(channels).Put(uint8_t(0)).Put(uint32_t(0));
    p.Put(vertices).Put(uint16_t(0)).Put(uint32_t(0)).Put(uint32_t(0)).Put(encoding).Zeros(dataBytes);
    return p.data;
  };
  // The last two cases have bytes to spare and are refused for a value instead: the encoding, or
  // the number of channels.
  struct Case {
    const char* what;
    uint8_t type, kind;
    std::vector<uint8_t> payload;
    const char* error;
  } cases[] = {
      {"camera pose", kTrackCamera, kKeyPose, std::vector<uint8_t>(33), "key 0: payload of 33 bytes, its kind 1 needs 34"},
      {"camera loop", kTrackCamera, kKeyLoopedPose, std::vector<uint8_t>(41), "key 0: payload of 41 bytes, its kind 4 needs 42"},
      {"light", kTrackLight, 3, std::vector<uint8_t>(27), "key 0: payload of 27 bytes, its kind 3 needs 28"},
      {"object pose", kTrackObject, kKeyPose, std::vector<uint8_t>(30), "key 0: payload of 30 bytes, its kind 1 needs 31"},
      {"vertex key", kTrackObject, kKeyVertices, std::vector<uint8_t>(31), "key 0: payload of 31 bytes, its kind 2 needs 32"},
      {"topology floats", kTrackObject, kKeyTopology, object4(2, 1, 0, 2 * 32 - 1), "key 0: payload of 115 bytes, its kind 4 needs 116"},
      {"topology bytes", kTrackObject, kKeyTopology, object4(2, 0, 1, 48 + 12 - 1), "key 0: payload of 111 bytes, its kind 4 needs 112"},
      {"topology encoding", kTrackObject, kKeyTopology, object4(2, 0, 2, 100), "key 0: unknown vertex encoding 2"},
      {"topology channels", kTrackObject, kKeyTopology, object4(2, 4, 0, 1000), "key 0: 4 texture channels, a vertex holds at most 3"},
  };
  for (const Case& c : cases) {
    Bytes b = SceneHeader({.tracks = 1, .objects = 1, .cameras = 1, .lights = 1});
    TrackHeader(b, "victim", 1, c.type);
    Key(b, 0, c.kind, c.payload);
    LoadedScene s = LoadBytes(b.data);
    EXPECT_FALSE(s.ok) << c.what;
    EXPECT_THAT(s.output, HasSubstr(std::string("Error: track 'victim' ") + c.error)) << c.what;
  }
}

// Kinds that are never a source of values are read only as the key a segment blends into; a
// short one of those is no value at all, so it becomes a step, with a warning.
TEST(SceneLoad, ShortKeysOfKindsNoOneReadsBecomeSteps) {
  struct Case {
    const char* what;
    uint8_t type, kind;
    size_t bytes;
  } cases[] = {{"camera kind 3", kTrackCamera, 3, 5}, {"object kind 9", kTrackObject, 9, 30}};
  for (const Case& c : cases) {
    Bytes b = SceneHeader({.tracks = 1, .objects = 1, .cameras = 1});
    TrackHeader(b, "odd", 2, c.type);
    Key(b, 0, c.kind, std::vector<uint8_t>(c.bytes));
    Key(b, 4800, 0, {});
    LoadedScene s = LoadBytes(b.data);
    ASSERT_TRUE(s.ok) << c.what << "\n" << s.output;
    EXPECT_THAT(s.output, HasSubstr("Warning: track 'odd' key 0: kind " + std::to_string(c.kind) + " with " +
                                    std::to_string(c.bytes) + " payload bytes is not read; it counts as a step.\n"))
        << c.what;
    const Track* track = c.type == kTrackCamera ? s.scene->cameras[0].track : s.scene->objects[0].track;
    ASSERT_NE(track, nullptr) << c.what;
    // The loaded kind is rewritten, so code that walks the keys later sees a plain step, not kind
    // 3 or 9.
    EXPECT_EQ(track->keys[0].kind, kKeyStep) << c.what;
  }
}

TEST(SceneLoad, FileEndingAfterFewerTracksThanCountedKeepsThem) {
  // Three tracks are counted and one is written. Ending exactly between tracks is only a warning,
  // and a record whose track never came keeps a null pointer.
  Bytes b = SceneHeader({.tracks = 3, .cameras = 1, .lights = 1});
  TrackHeader(b, "cam", 1, 1);
  Key(b, 0, 1, CameraPose(1));
  LoadedScene s = LoadBytes(b.data);
  ASSERT_TRUE(s.ok) << s.output;
  EXPECT_THAT(s.output, HasSubstr("Warning: the file ends after 1 of the 3 tracks it counts.\n"));
  ASSERT_NE(s.scene->cameras[0].track, nullptr);
  EXPECT_EQ(s.scene->lights[0].track, nullptr);
  EXPECT_EQ(s.scene->currentCamera, 0);
}

TEST(SceneLoad, RefusesRecordsThatRunPastTheFile) {
  Bytes b = SceneHeader({.tracks = 1, .cameras = 1});
  TrackHeader(b, "cam", 2, 1);
  Key(b, 0, 1, CameraPose(1));
  // 0xFFFFFFFF less the kind byte is 4294967294 payload bytes, against 40 left. Added to an offset
  // in 32 bits, such a size would wrap round and seem to fit.
  b.Put(uint32_t(0xFFFFFFFF)).Put(int32_t(0)).Put(uint8_t(1)).Zeros(40);
  LoadedScene s = LoadBytes(b.data);
  EXPECT_FALSE(s.ok);
  EXPECT_THAT(s.output, HasSubstr("Error: key 1 of track 'cam' has 4294967294 payload bytes, the file only 40 more.\n"));

  // Here the file ends after 30 of a header's 68 bytes, which is an error, unlike an end between
  // two tracks.
  Bytes cut = SceneHeader({.tracks = 2, .cameras = 2});
  TrackHeader(cut, "whole", 0, 1);
  cut.Text("half", 30);
  s = LoadBytes(cut.data);
  EXPECT_FALSE(s.ok);
  EXPECT_THAT(s.output, HasSubstr("Error: file ends inside the header of track 'half'.\n"));
}

TEST(SceneLoad, MaterialTrackWithoutKeysKeepsTheDefaults) {
  Bytes b = SceneHeader({.tracks = 1, .materials = 1});
  // Type 4 is a material. With no key to read settings from, no map is marked in the mask and slot
  // 0 keeps channel -1.
  TrackHeader(b, "bare", 0, 4);
  LoadedScene s = LoadBytes(b.data);
  ASSERT_TRUE(s.ok);
  EXPECT_THAT(s.output, HasSubstr("Warning: material track 'bare' has no keys; the material keeps its defaults.\n"));
  EXPECT_EQ(s.scene->materials[0].mapMask, 0u);
  EXPECT_EQ(s.scene->materials[0].slotChannel[0], -1);
}
