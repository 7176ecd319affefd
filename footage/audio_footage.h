// AudioFootage: the demo's music (MP3, OGG, MOD, XM) as a stream of the audio library, kept in
// step with its layer. Whenever its layer is active it makes sure the stream plays; when the
// layer's local time runs backwards (a loop, a jump back) it moves the stream there. A jump
// forward leaves the music alone, and the music does not stop when the layer ends, only when
// another audio footage takes over or at Deinit. At most one audio footage plays at a time.
//
// The library is shared: the first Init starts it, the last Deinit stops and frees it. Without
// an audio device Init says so in a warning and the music plays silently on the offline output.
// It opens the music by its path itself, so the file must lie on disk (an archive member's bare
// name is looked for in the current directory).
#pragma once

#include "footage/footage.h"

class FileSystem;

class AudioFootage : public Footage {
 public:
  explicit AudioFootage(FileSystem* files) : fileSystem_(files) {}
  ~AudioFootage() override;
  bool Init() override;
  bool Load(const char* name, int32_t camera) override;
  void BeginFrame(int32_t frame, float time, float localTime) override;
  int32_t Kind() override { return kFootageAudio; }
  bool Deinit() override;

  uint32_t Stream() const { return stream_; }
  // Audio footage between Init and Deinit.
  static int32_t Users();
  // The footage playing, or none.
  static AudioFootage* Current();

 private:
  FileSystem* fileSystem_;
  uint32_t stream_ = 0;
  float lastLocalTime_ = 0;
};
