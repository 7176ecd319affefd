// A preload that counts the heap allocations of a whole process per frame, driver included:
//   LD_PRELOAD=build/bench/malloc_count/libmalloc_count.so build/app/player ...
// A frame ends at each SDL_GL_SwapWindow; the loading screen swaps too, so set MALLOC_COUNT_SKIP
// (default 60) past the loading. At exit it prints to standard error the frames seen, the
// allocations and bytes of the frames after the skipped ones, how they spread (median, 90th
// percentile, most), and the call sites that allocated in the most frames (MALLOC_COUNT_STACKS,
// default 12): each named by its innermost frames and by the first frame in the program, the
// call that made a library allocate, as module+offset lines for addr2line -e module.
//
// What stays with Mesa 22.3 llvmpipe whatever the calls (measured with a bare GL program): one
// allocation per draw call (the draw module's transformed vertices, made and freed in every
// draw; client arrays and buffer objects alike), and per scene, that is per frame and per
// render into another framebuffer or copy out of it, a 112-byte fence and the binning blocks of
// 64 KB each (two for a cleared 640x480 frame, more with more draws and tiles), freed when the
// scene is rasterised. Each glFenceSync makes two more.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <execinfo.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

extern void* __libc_malloc(size_t);
extern void* __libc_calloc(size_t, size_t);
extern void* __libc_realloc(void*, size_t);
extern void* __libc_memalign(size_t, size_t);
extern void __libc_free(void*);

enum { kDepth = 5, kSearch = 48, kSites = 4096 };

struct Site {
  void* stack[kDepth];
  int depth;
  uint64_t count, bytes;
  uint64_t frames;     // frames it allocated in
  uint64_t lastFrame;
};

static struct Site gSites[kSites];
enum { kMaxFrames = 1 << 16 };
static _Atomic uint64_t gFrames, gAllocations, gBytes;
static uint32_t gPerFrame[kMaxFrames];  // allocations of each frame
static _Atomic int gLock;
static long gSkip = -1;
static __thread int t_inside;
// The process's mappings as the first steady frame had them: the driver is unloaded before
// the report runs, so its addresses are named from this copy.
static char gMaps[1 << 20];

static void SaveMaps(void) {
  int fd = open("/proc/self/maps", O_RDONLY);
  if (fd < 0) return;
  size_t used = 0;
  ssize_t n;
  while (used + 1 < sizeof gMaps && (n = read(fd, gMaps + used, sizeof gMaps - 1 - used)) > 0) used += (size_t)n;
  gMaps[used] = 0;
  close(fd);
}

// Prints addr as module+offset, the form addr2line -e module takes.
static void PrintAddress(void* addr) {
  uintptr_t a = (uintptr_t)addr;
  for (const char* line = gMaps; *line;) {
    unsigned long start, end, offset;
    int name = 0;
    if (sscanf(line, "%lx-%lx %*s %lx %*s %*s %n", &start, &end, &offset, &name) >= 3 && a >= start && a < end) {
      const char* eol = strchr(line + name, '\n');
      int length = eol ? (int)(eol - line - name) : (int)strlen(line + name);
      fprintf(stderr, "  %.*s+0x%lx\n", length, line + name, a - start + offset);
      return;
    }
    const char* eol = strchr(line, '\n');
    if (!eol) break;
    line = eol + 1;
  }
  fprintf(stderr, "  %p\n", addr);
}

static uint64_t HashStack(void* const* stack, int depth) {
  uint64_t h = 1469598103934665603ull;
  for (int i = 0; i < depth; ++i) h = (h ^ (uintptr_t)stack[i]) * 1099511628211ull;
  return h;
}

// The main program's address range: a site is named by its innermost frames and by the first
// frame in the program, the call that made the library allocate.
static uintptr_t gProgramStart, gProgramEnd;

static int FindProgram(struct dl_phdr_info* info, size_t size, void* data) {
  (void)size;
  (void)data;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)* ph = &info->dlpi_phdr[i];
    if (ph->p_type != PT_LOAD || !(ph->p_flags & PF_X)) continue;
    gProgramStart = info->dlpi_addr + ph->p_vaddr;
    gProgramEnd = gProgramStart + ph->p_memsz;
  }
  return 1;  // the first object is the program
}

static uint64_t SkipFrames(void) {
  if (gSkip < 0) {
    const char* skip = getenv("MALLOC_COUNT_SKIP");
    gSkip = skip ? atol(skip) : 60;
    if (gSkip < 0 || gSkip >= kMaxFrames) gSkip = 60;
  }
  return (uint64_t)gSkip;
}

static void Record(size_t size) {
  if (t_inside || atomic_load(&gFrames) < SkipFrames()) return;
  t_inside = 1;  // backtrace may allocate the first time it runs
  uint64_t frame = atomic_load(&gFrames);
  atomic_fetch_add(&gAllocations, 1);
  atomic_fetch_add(&gBytes, size);
  if (frame < kMaxFrames) __atomic_fetch_add(&gPerFrame[frame], 1, __ATOMIC_RELAXED);
  if (!gProgramEnd) dl_iterate_phdr(FindProgram, NULL);
  void* found[kSearch];
  int total = backtrace(found, kSearch);
  // found[0] is record, found[1] the allocation function.
  void* stack[kDepth];
  int depth = 0;
  for (int i = 2; i < total && depth < kDepth - 1; ++i) stack[depth++] = found[i];
  for (int i = 2 + depth; i < total; ++i) {
    uintptr_t a = (uintptr_t)found[i];
    if (a >= gProgramStart && a < gProgramEnd) {
      stack[depth++] = found[i];
      break;
    }
  }
  if (depth > 0) {
    uint64_t h = HashStack(stack, depth) % kSites;
    while (atomic_exchange(&gLock, 1)) {
    }
    for (int probe = 0; probe < kSites; ++probe, h = (h + 1) % kSites) {
      struct Site* s = &gSites[h];
      if (s->count == 0) {
        memcpy(s->stack, stack, sizeof(void*) * (size_t)depth);
        s->depth = depth;
      } else if (s->depth != depth || memcmp(s->stack, stack, sizeof(void*) * (size_t)depth) != 0) {
        continue;
      }
      ++s->count;
      s->bytes += size;
      if (s->frames == 0 || s->lastFrame != frame) ++s->frames;
      s->lastFrame = frame;
      break;
    }
    atomic_store(&gLock, 0);
  }
  t_inside = 0;
}

void* malloc(size_t size) {
  Record(size);
  return __libc_malloc(size);
}
void* calloc(size_t n, size_t size) {
  Record(n * size);
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t size) {
  Record(size);
  return __libc_realloc(p, size);
}
void* memalign(size_t alignment, size_t size) {
  Record(size);
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
  Record(size);
  *out = __libc_memalign(alignment, size);
  return *out ? 0 : 12;
}
void* aligned_alloc(size_t alignment, size_t size) {
  Record(size);
  return __libc_memalign(alignment, size);
}
void free(void* p) { __libc_free(p); }

void SDL_GL_SwapWindow(void* window) {
  static void (*next)(void*);
  if (!next) next = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  next(window);
  if (atomic_fetch_add(&gFrames, 1) + 1 == SkipFrames()) SaveMaps();
}

static int BySiteCount(const void* a, const void* b) {
  const struct Site* x = a;
  const struct Site* y = b;
  if (x->frames != y->frames) return x->frames < y->frames ? 1 : -1;
  return x->count < y->count ? 1 : x->count > y->count ? -1 : 0;
}

static int ByValue(const void* a, const void* b) {
  uint32_t x = *(const uint32_t*)a, y = *(const uint32_t*)b;
  return x < y ? -1 : x > y;
}

__attribute__((destructor)) static void Report(void) {
  t_inside = 1;
  uint64_t frames = atomic_load(&gFrames);
  uint64_t steady = frames > (uint64_t)gSkip ? frames - (uint64_t)gSkip : 0;
  fprintf(stderr, "malloc_count: %llu frames, %llu steady\n", (unsigned long long)frames, (unsigned long long)steady);
  if (steady == 0) return;
  fprintf(stderr, "malloc_count: %.1f allocations and %.0f bytes per steady frame\n",
          (double)gAllocations / (double)steady, (double)gBytes / (double)steady);
  uint64_t counted = steady < kMaxFrames - (uint64_t)gSkip ? steady : kMaxFrames - (uint64_t)gSkip;
  uint32_t* perFrame = &gPerFrame[gSkip];
  uint64_t quiet = 0;
  for (uint64_t i = 0; i < counted; ++i) quiet += perFrame[i] == 0;
  qsort(perFrame, counted, sizeof perFrame[0], ByValue);
  fprintf(stderr, "malloc_count: per steady frame median %u, 90th percentile %u, most %u; %llu frames allocated nothing\n",
          perFrame[counted / 2], perFrame[counted * 9 / 10], perFrame[counted - 1], (unsigned long long)quiet);
  qsort(gSites, kSites, sizeof gSites[0], BySiteCount);
  const char* limit = getenv("MALLOC_COUNT_STACKS");
  int stacks = limit ? atoi(limit) : 12;
  for (int i = 0; i < stacks && i < kSites && gSites[i].count; ++i) {
    fprintf(stderr, "malloc_count: site %d: in %llu frames, %.2f per frame, %.0f bytes per frame\n", i + 1,
            (unsigned long long)gSites[i].frames, (double)gSites[i].count / (double)steady, (double)gSites[i].bytes / (double)steady);
    for (int d = 0; d < gSites[i].depth; ++d) PrintAddress(gSites[i].stack[d]);
  }
}
