// Music decoders: a file opened by name and read as interleaved 32-bit float frames, a buffer at
// a time, with exact seeking by frame.
//
// OpenAudioDecoder chooses by the file's content, not its name, so a remapped or misnamed file
// still plays: Ogg pages ("OggS") go to vorbisfile; an ID3v2 tag ("ID3") to mpg123; anything
// libopenmpt's header probe accepts (MOD, XM, S3M, IT, ...) to libopenmpt; an MPEG audio frame
// header at the start to mpg123. Anything else, or a file its decoder refuses, prints one
// "Error: " line and gives no decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class AudioDecoder {
 public:
  virtual ~AudioDecoder() = default;
  // Fills up to `frames` frames (channels floats each); fewer only at the end, 0 after it.
  virtual size_t Read(float* out, size_t frames) = 0;
  // Moves to `frame` (< length): the next Read starts with the frame a straight decode would
  // give there. False if the decoder could not get there.
  virtual bool Seek(uint64_t frame) = 0;

  int32_t rate = 0;
  int32_t channels = 0;  // 1 to 8
  uint64_t length = 0;   // in frames
};

// `moduleRate` is the rate modules are rendered at (they have none of their own). A
// scanned MP3 knows its exact length; otherwise the length of an MP3 is its header's estimate.
std::unique_ptr<AudioDecoder> OpenAudioDecoder(const char* path, int32_t moduleRate, bool scanMp3);

// The kinds, for OpenAudioDecoder.
std::unique_ptr<AudioDecoder> OpenModuleDecoder(const char* path, int32_t rate);
std::unique_ptr<AudioDecoder> OpenMp3Decoder(const char* path, bool scan);
std::unique_ptr<AudioDecoder> OpenVorbisDecoder(const char* path);
