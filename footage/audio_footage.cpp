#include "footage/audio_footage.h"

#include <cstdio>
#include <cstring>

#include "platform/audio/bass.h"
#include "platform/audio/offline_output.h"
#include "platform/os/fatal.h"
#include "vfs/file_system.h"

namespace {

int32_t users = 0;
AudioFootage* current = nullptr;

}  // namespace

int32_t AudioFootage::Users() { return users; }
AudioFootage* AudioFootage::Current() { return current; }

AudioFootage::~AudioFootage() {
  if (stream_) BASS_StreamFree(stream_);
  // Destroyed without Deinit: the next footage to play must not reach for this one's stream.
  if (current == this) current = nullptr;
}

bool AudioFootage::Init() {
  if (users == 0) {
    if (BASS_GetVersion() != 0x80001) FatalExit("Wrong BASS version!");
    // SDL's output needs no window.
    if (!BASS_Init(-1, 44100, 0, nullptr)) {
      // No sound device is common on Linux (no sound server, a container, a login over SSH).
      // The music then plays to no one on the offline output, which nobody pulls from; the
      // timeline follows the clock either way, so the demo plays on, silently.
      std::printf("Warning: no audio output (%s); playing without sound.\n", AudioOutputFailure());
      UseOfflineAudioOutput(true);
      bool silent = BASS_Init(-1, 44100, 0, nullptr);
      UseOfflineAudioOutput(false);
      if (!silent) return false;
    }
    BASS_Start();
  }
  ++users;
  return true;
}

bool AudioFootage::Load(const char* name, int32_t /*camera*/) {
  if (!name || std::strlen(name) < 5 || !fileSystem_) return false;
  char resolved[FileSystem::kMaxPath];
  if (!fileSystem_->ResolveName(name, resolved)) return false;
  stream_ = BASS_StreamCreateFile(false, resolved, 0, 0, BASS_STREAM_SEEKABLE);
  if (!stream_) return false;
  fileSystem_->LogExternal(resolved);
  return true;
}

void AudioFootage::BeginFrame(int32_t /*frame*/, float /*time*/, float localTime) {
  // Negative local times become positions past any end, which the library refuses: the music
  // then plays from where the restart left it.
  uint64_t position = uint64_t(int64_t(localTime * 1000));
  if (current == this) {
    if (!stream_) return;
    if (localTime < lastLocalTime_) {
      if (BASS_ChannelIsActive(stream_) == BASS_ACTIVE_STOPPED) BASS_StreamPlay(stream_, true, 0);
      BASS_ChannelSetPosition(stream_, position);
    }
    lastLocalTime_ = localTime;
    return;
  }
  if (current && current->stream_) BASS_ChannelStop(current->stream_);
  current = nullptr;
  if (stream_) {
    BASS_StreamPlay(stream_, true, 0);
    BASS_ChannelSetPosition(stream_, position);
    current = this;
    lastLocalTime_ = localTime;
  }
}

bool AudioFootage::Deinit() {
  if (stream_) {
    BASS_StreamFree(stream_);
    stream_ = 0;
  }
  if (current == this) current = nullptr;
  if (--users == 0) {
    BASS_Stop();
    BASS_Free();
  }
  return true;
}
