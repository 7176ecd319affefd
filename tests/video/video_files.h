// Videos for the video tests, made on the spot by the ffmpeg command-line tool, and that tool's
// own decode of them as the independent reference.
//
// The pattern makes a wrong frame, a flipped picture and swapped channels all visible: in frame
// n the pixel in column x, row y counted from the top, is red n * 23, green x * 8 and blue y * 8
// (each modulo 256).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Bgr {
  uint8_t b, g, r;
};

Bgr PatternColor(int frame, int x, int y);

// Runs "ffmpeg <arguments>" quietly; false if ffmpeg is missing or fails.
bool RunFfmpeg(const std::string& arguments);

// The lavfi input arguments of the pattern: width x height, frames at fps.
std::string PatternInput(int width, int height, int fps, int frames);

// Encodes the pattern into path with the codec arguments ("-c:v mjpeg -q:v 2").
bool MakePatternVideo(const std::string& path, int width, int height, int fps, int frames, const std::string& codec);

// Every frame of the video as the ffmpeg tool decodes it, as 24-bit blue, green, red, rows top
// down, frame after frame; empty if it fails.
std::vector<uint8_t> ReferenceFrames(const std::string& path);

// The shared corpus file's path, or "" when the corpus is absent.
std::string CorpusVideo(const std::string& name);

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFile(const std::string& path);
