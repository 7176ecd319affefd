// Music for the audio tests: the shared corpus where present, and small files made on the spot
// (a chirp encoded by the ffmpeg command-line tool, a tracker module written byte by byte).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The corpus file's path, or "" when the corpus is absent.
std::string CorpusMusic(const std::string& name);

// Encodes `seconds` of a rising two-channel chirp at `rate` Hz into path with the given ffmpeg
// codec arguments ("-c:a libvorbis"); false if ffmpeg is missing or fails. The pitch changes all
// the time, so audio taken from the wrong place does not match.
bool EncodeChirp(const std::string& path, double seconds, int rate, const std::string& codec);

// A four-channel "M.K." module of one looped sample and one pattern of notes on every fourth
// row, three ticks a row: 64 rows, 3.84 s.
std::vector<uint8_t> TinyModule();

// Writes bytes to path; false on failure.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
