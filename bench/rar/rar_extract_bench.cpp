// Extracting every member of a 20 MB archive of mixed data (text, pictures, audio-like
// samples): "rarpack x", which goes through the player's reader, against unar on the same
// file, as whole-process times. The data and archives are generated on first use in a
// temporary directory.
//
//   ours_s, unar_s   seconds per whole extraction; ratio = ours / unar (below 1: we are faster),
//                    also printed at the end as `ratio extract_all[_solid] <ours/unar>`
//   ours_rss_MB      peak resident memory of "rarpack x": the 1 MiB window plus the largest
//                    member and the program itself; unar_rss_MB the same for unar
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/ratio_report.h"
#include "tests/support/temp_folder.h"
#include "tools/rarpack/archive_writer.h"
#include "vfs/rar_archive.h"

namespace {

// xorshift32: the low bits of a linear congruential generator repeat far too soon for
// data that is meant to be incompressible.
uint32_t Next(uint32_t& state) {
  if (state == 0) state = 0x9E3779B9u;
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

std::vector<uint8_t> Text(size_t size, uint32_t seed) {
  static const char* kWords[] = {"layer ", "texture ", "the ", "of ", "composition ", "frame ", "and ", "blend ",
                                 "scene\n", "camera ", "shader ", "a ", "time, ", "footage. ", "keyframe ", "glow "};
  std::vector<uint8_t> out;
  while (out.size() < size)
    for (const char* w = kWords[Next(seed) % 16]; *w && out.size() < size; w++) out.push_back(*w);
  return out;
}

// An uncompressed RGB picture: gradients, shapes and a little noise.
std::vector<uint8_t> Picture(int w, int h, uint32_t seed) {
  std::vector<uint8_t> out;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      int r = (x * 255 / w) ^ ((x / 32 + y / 32) % 2 ? 40 : 0);
      int g = (y * 255 / h);
      int b = ((x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2)) < w * h / 8 ? 200 : 30;
      uint32_t n = Next(seed) % 7;
      out.push_back(static_cast<uint8_t>(r + n));
      out.push_back(static_cast<uint8_t>(g + n));
      out.push_back(static_cast<uint8_t>(b + n));
    }
  return out;
}

// Already compressed pictures (JPEG-like): no redundancy left.
std::vector<uint8_t> Noise(size_t size, uint32_t seed) {
  std::vector<uint8_t> out(size);
  for (uint8_t& b : out) b = static_cast<uint8_t>(Next(seed));
  return out;
}

// 16-bit stereo samples, little-endian.
std::vector<uint8_t> Sound(size_t frames, uint32_t seed) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < frames; i++)
    for (int c = 0; c < 2; c++) {
      double t = static_cast<double>(i);
      int v = static_cast<int>(9000 * std::sin(t * (0.011 + 0.004 * c)) + 3000 * std::sin(t * 0.173)) +
              static_cast<int>(Next(seed) % 64) - 32;
      out.push_back(static_cast<uint8_t>(v));
      out.push_back(static_cast<uint8_t>(v >> 8));
    }
  return out;
}

struct Fixture {
  std::string dir;
  std::string archive;
  std::string solidArchive;
  std::vector<std::string> names;
};

const Fixture& GetFixture() {
  static Fixture f = [] {
    Fixture x;
    x.dir = MakeTempFolder("rar_bench_");
    std::vector<PackMember> members;
    auto add = [&](const std::string& name, std::vector<uint8_t> data) {
      PackMember m;
      m.name = name;
      m.data = std::move(data);
      x.names.push_back(name);
      members.push_back(std::move(m));
    };
    for (int i = 0; i < 6; i++) add("text" + std::to_string(i) + ".txt", Text(1200000, i + 1));
    for (int i = 0; i < 5; i++) add("picture" + std::to_string(i) + ".ppm", Picture(800, 600, i + 7));
    for (int i = 0; i < 3; i++) add("photo" + std::to_string(i) + ".jpg", Noise(700000, i + 20));
    for (int i = 0; i < 4; i++) add("sound" + std::to_string(i) + ".wav", Sound(300000, i + 30));
    size_t total = 0;
    for (const PackMember& m : members) total += m.data.size();
    fprintf(stderr, "benchmark data: %zu members, %.1f MB in %s\n", members.size(), double(total) / 1e6, x.dir.c_str());
    x.archive = x.dir + "/mixed.rar";
    x.solidArchive = x.dir + "/mixed_solid.rar";
    WriteArchive(x.archive.c_str(), members, {3, false, true});
    WriteArchive(x.solidArchive.c_str(), members, {3, true, true});
    members.clear();
    // A forked child starts with this process's resident pages in its peak; give back what
    // building the archives took.
    malloc_trim(0);
    return x;
  }();
  return f;
}

// Runs a command line, returns its wall-clock seconds (negative when it failed) and its
// peak resident memory in megabytes.
double Run(const std::vector<std::string>& args, double* peakMB) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(127);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage = {};
  wait4(pid, &status, 0, &usage);
  *peakMB = double(usage.ru_maxrss) / 1024.0;
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return seconds;
}

std::vector<std::string> OursCommand(const Fixture& f, const std::string& archive, const std::string& out) {
  std::vector<std::string> args = {RARPACK_PATH, "x", "-o", out, archive};
  args.insert(args.end(), f.names.begin(), f.names.end());
  return args;
}

std::vector<std::string> UnarCommand(const std::string& archive, const std::string& out) {
  return {"unar", "-q", "-f", "-D", "-o", out, archive};
}

void Compare(benchmark::State& state, bool solid) {
  const Fixture& f = GetFixture();
  const std::string& archive = solid ? f.solidArchive : f.archive;
  std::string out = f.dir + "/out";
  mkdir(out.c_str(), 0755);
  double ours = 0, unar = 0, oursMB = 0, unarMB = 0;
  for (auto _ : state) {
    double a = Run(OursCommand(f, archive, out), &oursMB);
    double b = Run(UnarCommand(archive, out), &unarMB);
    if (a < 0 || b < 0) {
      state.SkipWithError("an extraction failed (is unar installed?)");
      return;
    }
    ours += a;
    unar += b;
    state.SetIterationTime(a + b);
  }
  double n = static_cast<double>(state.iterations());
  state.counters["ours_s"] = ours / n;
  state.counters["unar_s"] = unar / n;
  state.counters["ratio"] = ours / unar;
  MeasuredRatios()[solid ? "extract_all_solid" : "extract_all"] = ours / unar;
  state.counters["ours_rss_MB"] = oursMB;
  state.counters["unar_rss_MB"] = unarMB;
}

void BM_ExtractAll(benchmark::State& state) { Compare(state, false); }
void BM_ExtractAllSolid(benchmark::State& state) { Compare(state, true); }

// In-process: one large member through ExtractMember, for the decoder's own speed.
void BM_ExtractMember(benchmark::State& state) {
  const Fixture& f = GetFixture();
  const char* name = state.range(0) == 0 ? "text0.txt" : state.range(0) == 1 ? "picture0.ppm" : "sound0.wav";
  int64_t bytes = 0;
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> data;
    int32_t size = 0;
    if (!ExtractMember(&data, &size, name, f.archive.c_str(), nullptr)) {
      state.SkipWithError("member not found");
      return;
    }
    bytes += size;
  }
  state.SetBytesProcessed(bytes);
  state.SetLabel(name);
}

}  // namespace

BENCHMARK(BM_ExtractAll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExtractAllSolid)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExtractMember)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return RunBenchmarksWithMeasuredRatios(argc, argv); }
