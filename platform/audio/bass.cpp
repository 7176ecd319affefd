// The output device and its streams. SDL's audio callback is the one other thread: it pulls
// decoded frames from every playing stream, converts them to the device's rate and layout
// through an SDL_AudioStream per stream, and mixes them. Everything it touches is changed by
// the calls below only while they hold the device lock.
#include "platform/audio/bass.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/audio/audio_decoder.h"
#include "platform/audio/channel_position.h"
#include "platform/audio/offline_output.h"

namespace {

constexpr int kOutputChannels = 2;
constexpr Uint16 kDeviceFrames = 1024;
// Decoded per refill; a tenth of a second at most rates, so a refill is rare and quick.
constexpr size_t kDecodeFrames = 4096;

struct Channel {
  HSTREAM handle = 0;
  std::unique_ptr<AudioDecoder> decoder;
  SDL_AudioStream* converter = nullptr;
  bool seekable = false;
  bool playing = false;
  bool decoderEnded = false;  // the rest is in the converter, flushed
  uint64_t startMilliseconds = 0;
  uint64_t playedFrames = 0;  // device frames since startMilliseconds
  std::vector<float> decoded;

  ~Channel() {
    if (converter) SDL_FreeAudioStream(converter);
  }
};

struct Output {
  SDL_AudioDeviceID device = 0;
  int32_t rate = 0;
  std::vector<float> mix;  // one device buffer of converted frames
  std::vector<std::unique_ptr<Channel>> channels;
  HSTREAM nextHandle = 1;
};

Output* output = nullptr;
bool useOffline = false;
char failure[256] = "";

void NoteFailure(const char* what) {
  std::snprintf(failure, sizeof failure, "%s: %s", what, SDL_GetError());
}

Channel* Find(HSTREAM handle) {
  if (!output) return nullptr;
  for (auto& channel : output->channels)
    if (channel->handle == handle) return channel.get();
  return nullptr;
}

// Adds up to `frames` frames of the channel into `out`; false once the music is played out.
bool MixChannel(Channel& channel, float* out, int frames, float* scratch) {
  int done = 0;
  while (done < frames) {
    int wanted = (frames - done) * kOutputChannels * int(sizeof(float));
    int bytes = SDL_AudioStreamGet(channel.converter, scratch, wanted);
    if (bytes < 0) return false;
    int got = bytes / int(kOutputChannels * sizeof(float));
    for (int i = 0; i < got * kOutputChannels; ++i) out[done * kOutputChannels + i] += scratch[i];
    done += got;
    channel.playedFrames += uint64_t(got);
    if (done == frames) break;
    if (got > 0) continue;
    if (channel.decoderEnded) return false;
    size_t read = channel.decoder->Read(channel.decoded.data(), kDecodeFrames);
    if (read == 0) {
      channel.decoderEnded = true;
      SDL_AudioStreamFlush(channel.converter);
      continue;
    }
    SDL_AudioStreamPut(channel.converter, channel.decoded.data(),
                       int(read * size_t(channel.decoder->channels) * sizeof(float)));
  }
  return true;
}

void Callback(void*, Uint8* stream, int length) {
  float* out = reinterpret_cast<float*>(stream);
  int frames = length / int(kOutputChannels * sizeof(float));
  std::fill(out, out + frames * kOutputChannels, 0.0f);
  int capacity = int(output->mix.size() / kOutputChannels);
  for (auto& channel : output->channels) {
    if (!channel->playing) continue;
    for (int at = 0; at < frames && channel->playing; at += capacity) {
      int piece = std::min(capacity, frames - at);
      if (!MixChannel(*channel, out + at * kOutputChannels, piece, output->mix.data())) channel->playing = false;
    }
  }
  for (int i = 0; i < frames * kOutputChannels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

// Holds the device lock for the life of the guard; an offline output has no other thread.
class Locked {
 public:
  Locked() {
    if (output->device) SDL_LockAudioDevice(output->device);
  }
  ~Locked() {
    if (output->device) SDL_UnlockAudioDevice(output->device);
  }
};

// Back to a clean start at `milliseconds`: nothing decoded ahead, nothing played since.
void Restart(Channel& channel, uint64_t milliseconds) {
  SDL_AudioStreamClear(channel.converter);
  channel.decoderEnded = false;
  channel.startMilliseconds = milliseconds;
  channel.playedFrames = 0;
}

}  // namespace

uint32_t BASS_GetVersion() { return 0x80001; }

bool BASS_Init(int32_t device, uint32_t frequency, uint32_t /*flags*/, void* /*window*/) {
  if (output || device != -1 || frequency == 0 || frequency > 192000) return false;
  if (useOffline) {
    output = new Output;
    output->rate = int32_t(frequency);
    output->mix.resize(size_t(kDeviceFrames) * kOutputChannels);
    return true;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    NoteFailure("no audio driver");
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = int(frequency);
  want.format = AUDIO_F32SYS;
  want.channels = kOutputChannels;
  want.samples = kDeviceFrames;
  want.callback = Callback;
  SDL_AudioSpec have{};
  auto* opened = new Output;
  output = opened;
  // No changes allowed: SDL converts to whatever the hardware takes, the mix stays float stereo.
  opened->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (opened->device == 0) {
    NoteFailure("cannot open the device");
    output = nullptr;
    delete opened;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  opened->rate = have.freq;
  opened->mix.resize(size_t(std::max<Uint16>(have.samples, kDeviceFrames)) * kOutputChannels);
  return true;
}

bool BASS_Start() {
  if (!output) return false;
  if (output->device) SDL_PauseAudioDevice(output->device, 0);
  return true;
}

bool BASS_Stop() {
  if (!output) return false;
  if (output->device) SDL_PauseAudioDevice(output->device, 1);
  return true;
}

bool BASS_Free() {
  if (!output) return false;
  bool device = output->device != 0;
  if (device) SDL_CloseAudioDevice(output->device);  // waits for the callback to return
  delete output;
  output = nullptr;
  if (device) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return true;
}

void UseOfflineAudioOutput(bool offline) { useOffline = offline; }

const char* AudioOutputFailure() { return failure; }

int32_t OfflineAudioRate() { return output && !output->device ? output->rate : 0; }

bool MixOfflineAudio(float* out, int32_t frames) {
  if (!output || output->device || frames < 0) return false;
  Callback(nullptr, reinterpret_cast<Uint8*>(out), frames * kOutputChannels * int(sizeof(float)));
  return true;
}

HSTREAM BASS_StreamCreateFile(bool memory, const void* file, uint64_t offset, uint64_t length, uint32_t flags) {
  if (!output || !file) return 0;
  if (memory || offset != 0 || length != 0) {
    std::printf("Error: music streams play whole files only.\n");
    return 0;
  }
  bool seekable = (flags & BASS_STREAM_SEEKABLE) != 0;
  auto channel = std::make_unique<Channel>();
  channel->decoder = OpenAudioDecoder(static_cast<const char*>(file), output->rate, seekable);
  if (!channel->decoder) return 0;
  channel->converter = SDL_NewAudioStream(AUDIO_F32SYS, Uint8(channel->decoder->channels), channel->decoder->rate,
                                          AUDIO_F32SYS, kOutputChannels, output->rate);
  if (!channel->converter) {
    std::printf("Error: %s: cannot convert %d channels at %d Hz: %s.\n", static_cast<const char*>(file),
                channel->decoder->channels, channel->decoder->rate, SDL_GetError());
    return 0;
  }
  channel->decoded.resize(kDecodeFrames * size_t(channel->decoder->channels));
  channel->seekable = seekable;
  Locked lock;
  channel->handle = output->nextHandle++;
  if (output->nextHandle == 0) output->nextHandle = 1;
  HSTREAM handle = channel->handle;
  output->channels.push_back(std::move(channel));
  return handle;
}

bool BASS_StreamFree(HSTREAM stream) {
  if (!output) return false;
  std::unique_ptr<Channel> freed;
  {
    Locked lock;
    auto& channels = output->channels;
    auto it = std::find_if(channels.begin(), channels.end(), [&](auto& c) { return c->handle == stream; });
    if (it == channels.end()) return false;
    freed = std::move(*it);
    channels.erase(it);
  }
  return true;  // the decoder closes its file outside the lock
}

bool BASS_StreamPlay(HSTREAM stream, bool flush, uint32_t /*flags*/) {
  if (!output) return false;
  Locked lock;
  Channel* channel = Find(stream);
  if (!channel) return false;
  if (flush) {
    if (!channel->decoder->Seek(0)) return false;
    Restart(*channel, 0);
  }
  channel->playing = true;
  return true;
}

bool BASS_ChannelStop(HSTREAM stream) {
  if (!output) return false;
  Locked lock;
  Channel* channel = Find(stream);
  if (!channel) return false;
  channel->playing = false;
  return true;
}

uint32_t BASS_ChannelIsActive(HSTREAM stream) {
  if (!output) return BASS_ACTIVE_STOPPED;
  Locked lock;
  Channel* channel = Find(stream);
  return channel && channel->playing ? BASS_ACTIVE_PLAYING : BASS_ACTIVE_STOPPED;
}

bool BASS_ChannelSetPosition(HSTREAM stream, uint64_t position) {
  if (!output) return false;
  Locked lock;
  Channel* channel = Find(stream);
  if (!channel || !channel->seekable) return false;
  AudioDecoder& decoder = *channel->decoder;
  // Milliseconds beyond any music's length would overflow the product: they are past the end.
  if (position >= (uint64_t(1) << 40)) return false;
  uint64_t frame = position * uint64_t(decoder.rate) / 1000;
  if (frame >= decoder.length) return false;
  if (!decoder.Seek(frame)) {
    // Wherever the decoder was left, the converter's frames no longer follow on: play nothing more.
    Restart(*channel, position);
    channel->decoderEnded = true;
    SDL_AudioStreamFlush(channel->converter);
    return false;
  }
  Restart(*channel, position);
  return true;
}

bool ChannelPlayedMilliseconds(uint32_t stream, uint64_t* milliseconds) {
  if (!output || !milliseconds) return false;
  Locked lock;
  Channel* channel = Find(stream);
  if (!channel) return false;
  *milliseconds = channel->startMilliseconds + channel->playedFrames * 1000 / uint64_t(output->rate);
  return true;
}
