// Decode throughput per format: how many seconds of music one second of one core decodes, and
// what a jump back costs. The music is made at start-up: 30 s of a chirp in each codec (ffmpeg)
// and the test module, played eight times over in a row.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/audio_decoder.h"
#include "tests/audio/music_files.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int32_t kRate = 44100;

// Made once, removed at exit.
struct MusicFolder {
  MusicFolder() : path(MakeTempFolder("vae-audio-bench-")) {}
  ~MusicFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

const std::string& Folder() {
  static MusicFolder made;
  static std::string folder = [] {
    const std::string& path = made.path;
    EncodeChirp(path + "/music.ogg", 30, 44100, "-c:a libvorbis -q:a 5");
    EncodeChirp(path + "/cbr.mp3", 30, 44100, "-c:a libmp3lame -b:a 192k");
    EncodeChirp(path + "/vbr.mp3", 30, 44100, "-c:a libmp3lame -q:a 2");
    std::vector<uint8_t> module = TinyModule();
    module[950] = 8;  // song length: the one pattern eight times
    WriteFile(path + "/music.mod", module);
    return path;
  }();
  return folder;
}

void Decode(benchmark::State& state, const char* file) {
  std::string path = Folder() + "/" + file;
  std::vector<float> buffer(4096 * 2);
  double seconds = 0;
  for (auto _ : state) {
    auto decoder = OpenAudioDecoder(path.c_str(), kRate, true);
    if (!decoder) {
      state.SkipWithError("no music");
      return;
    }
    uint64_t frames = 0;
    while (size_t got = decoder->Read(buffer.data(), 4096)) frames += got;
    seconds += double(frames) / decoder->rate;
  }
  state.counters["music_s_per_s"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}

// A loop of the composition: back from near the end to the start of the music, then a buffer.
void SeekBack(benchmark::State& state, const char* file) {
  std::string path = Folder() + "/" + file;
  auto decoder = OpenAudioDecoder(path.c_str(), kRate, true);
  if (!decoder) {
    state.SkipWithError("no music");
    return;
  }
  std::vector<float> buffer(4096 * 2);
  uint64_t target = uint64_t(state.range(0)) * uint64_t(decoder->rate) / 1000;
  for (auto _ : state) {
    decoder->Seek(decoder->length - decoder->length / 10);
    decoder->Seek(target);
    benchmark::DoNotOptimize(decoder->Read(buffer.data(), 1024));
  }
}

}  // namespace

BENCHMARK_CAPTURE(Decode, ogg, "music.ogg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, mp3_cbr, "cbr.mp3")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, mp3_vbr, "vbr.mp3")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, mod, "music.mod")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SeekBack, ogg, "music.ogg")->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SeekBack, mp3_cbr, "cbr.mp3")->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SeekBack, mp3_vbr, "vbr.mp3")->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SeekBack, mod, "music.mod")->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
