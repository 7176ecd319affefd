// VideoFootage: a video shown frame by frame. For the layer's local time it decodes the frame
// of that moment and hands its pixels to the composition, which uploads them into a texture.
// The video library opens the file by the name as given (relative to the current directory):
// search paths, remapping and archives do not apply, so a video packed into the archive cannot
// be shown. The name is written to the file log as an external file.
//
// All video footage shares the video library: the first Init starts it, the last Deinit ends it.
#pragma once

#include "footage/footage.h"
#include "platform/video/avifile.h"

class FileSystem;

class VideoFootage : public Footage {
 public:
  explicit VideoFootage(FileSystem* files) : fileSystem_(files) {}
  ~VideoFootage() override;
  VideoFootage(const VideoFootage&) = delete;
  VideoFootage& operator=(const VideoFootage&) = delete;

  bool Init() override;
  // False for a file that does not open, has no video stream, fewer than two frames or no
  // decoder. The camera is not used.
  bool Load(const char* name, int32_t camera) override;
  int32_t Kind() override { return kFootageVideo; }
  // Pixels of the frame at localTime (before 0: the first), valid until the next call: 24-bit
  // blue, green, red, packed rows bottom up. None when that frame does not decode.
  void GetFrame(float time, float localTime, const uint8_t** pixels, int32_t* width, int32_t* height,
                int32_t* bits) override;
  bool Deinit() override;

  // The pixels a decoded frame's header describes, when they are packed bottom-up rows (image
  // size = width * height * bits / 8); otherwise prints "Illegal video format." and gives none.
  static bool ReadFrame(const BITMAPINFOHEADER* header, const uint8_t** pixels, int32_t* width, int32_t* height,
                        int32_t* bits);

  // How many footage items hold the video library.
  static int32_t Users();

 private:
  void Close();

  FileSystem* fileSystem_;
  PAVIFILE file_ = nullptr;
  PAVISTREAM stream_ = nullptr;
  PGETFRAME decoder_ = nullptr;
  const BITMAPINFOHEADER* lastFrame_ = nullptr;  // the decoder's, valid until its next frame
  int32_t frameCount_ = 0;
  bool initialised_ = false;
};
