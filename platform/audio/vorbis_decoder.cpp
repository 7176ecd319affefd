// Ogg Vorbis through vorbisfile, read from the file as it plays; seeking is sample-exact.
#include <vorbis/vorbisfile.h>

#include <cstdio>

#include "platform/audio/audio_decoder.h"

namespace {

// Turns vorbisfile's per-channel output into interleaved floats at the file's own rate and channel
// count. Open has to succeed before Read or Seek, since it fills in the format both depend on.
// Read sets a flag at the end of the music or on an error and then delivers nothing more until
// Seek clears it.
class VorbisDecoder : public AudioDecoder {
 public:
  VorbisDecoder() = default;
  ~VorbisDecoder() override {
    if (open_) ov_clear(&file_);
  }

  bool Open(const char* path) {
    if (ov_fopen(path, &file_) != 0) {
      std::printf("Error: %s: not an Ogg Vorbis stream vorbisfile can read.\n", path);
      return false;
    }
    // Set before the format check, so that a refused file is still closed by the destructor.
    open_ = true;
    vorbis_info* info = ov_info(&file_, -1);
    if (!info || info->channels < 1 || info->channels > 8 || info->rate <= 0) {
      std::printf("Error: %s: Ogg Vorbis with %d channels at %ld Hz is not played.\n", path,
                  info ? info->channels : 0, info ? info->rate : 0L);
      return false;
    }
    rate = int32_t(info->rate);
    channels = info->channels;
    ogg_int64_t total = ov_pcm_total(&file_, -1);
    // vorbisfile gives a negative total when it cannot tell the length; that becomes 0 here.
    length = total > 0 ? uint64_t(total) : 0;
    return true;
  }

  size_t Read(float* out, size_t frames) override {
    size_t done = 0;
    while (done < frames && !ended_) {
      float** pcm = nullptr;
      int link = 0;
      // May deliver fewer frames than asked, hence the loop; pcm points into vorbisfile's own
      // buffers, one array per channel.
      long got = ov_read_float(&file_, &pcm, int(frames - done), &link);
      if (got == OV_HOLE) continue;  // a gap in the data: the decoder resynchronises
      if (got <= 0) {
        ended_ = true;
        break;
      }
      vorbis_info* info = ov_info(&file_, link);
      // A chained stream whose next link changes the layout would play garbled: it ends here.
      if (!info || info->channels != channels || info->rate != rate) {
        ended_ = true;
        break;
      }
      // In stereo with 100 frames done, frame 2 of channel 1 lands at out[(100 + 2) * 2 + 1],
      // which is out[205].
      for (long i = 0; i < got; ++i)
        for (int c = 0; c < channels; ++c) out[(done + size_t(i)) * channels + c] = pcm[c][i];
      done += size_t(got);
    }
    return done;
  }

  bool Seek(uint64_t frame) override {
    // Without this a stream played to its end would stay silent after a restart.
    ended_ = false;
    return ov_pcm_seek(&file_, ogg_int64_t(frame)) == 0;
  }

 private:
  OggVorbis_File file_{};
  bool open_ = false;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<AudioDecoder> OpenVorbisDecoder(const char* path) {
  auto decoder = std::make_unique<VorbisDecoder>();
  if (!decoder->Open(path)) return nullptr;
  return decoder;
}
