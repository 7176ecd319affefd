// The video library the video footage talks to, shaped like the AVIFile calls it was written for:
// a file opened by name, its streams, and a frame decoder that hands out one picture at a time.
//
//   AVIFileInit / AVIFileExit             start / end the library; counted, so every Init needs
//                                          an Exit. Files open only while it runs. The first
//                                          start lowers FFmpeg's log to errors.
//   AVIFileOpenA(&file, name, OF_SHARE_DENY_WRITE, nullptr)
//                                          open a file by its path (relative to the current
//                                          directory); any container and codec FFmpeg reads
//   AVIFileGetStream(file, &s, streamtypeVIDEO, 0)
//                                          the first video stream
//   AVIStreamInfoA / AVIStreamLength       its rate (dwRate / dwScale frames per second), length in
//                                          frames and picture size
//   AVIStreamTimeToSample(s, ms)           the frame shown at a time: 0 before the start, the
//                                          length (one past the last frame) after the end
//   AVIStreamGetFrameOpen(s, nullptr) / AVIStreamGetFrame(g, n)
//                                          frame n as a BITMAPINFOHEADER followed at biSize by
//                                          its pixels: 24-bit blue, green, red, rows bottom up,
//                                          packed without padding for every width, so biSizeImage
//                                          is always width * height * 3
//   AVIStreamGetFrameClose, AVIStreamRelease, AVIFileRelease
//                                          give the objects back; a stream keeps its file open and
//                                          a frame decoder its stream, so any release order is safe
//
// Frames may be asked for in any order. Each decoder keeps the last frame it decoded, decodes on
// from there when the next one asked for lies ahead and no key frame is closer, and seeks (to the
// key frame at or before the frame) otherwise, backwards included. The picture lives in one
// buffer per decoder, made when it opens: it is valid until the next AVIStreamGetFrame on that
// decoder, and asking again for the same frame returns it without decoding. Pictures whose size
// changes inside the stream are scaled to the stream's size.
//
// Only local files are read: names never reach FFmpeg's network or pipe protocols.
// Decoding runs on the calling thread (FFmpeg is asked for no threads of its own).
// Results follow AVIFile: HRESULTs are AVIERR_OK (0) on success, handles and pointers none on
// failure; failures with a cause worth knowing print an "Error: " line.
#pragma once

#include <cstdint>

using HRESULT = int32_t;

struct AviFile;
struct AviStream;
struct AviGetFrame;
using PAVIFILE = AviFile*;
using PAVISTREAM = AviStream*;
using PGETFRAME = AviGetFrame*;

constexpr uint32_t mmioFOURCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}
constexpr uint32_t streamtypeVIDEO = mmioFOURCC('v', 'i', 'd', 's');
constexpr uint32_t streamtypeAUDIO = mmioFOURCC('a', 'u', 'd', 's');

// AVIFileOpenA modes: reading is the only one offered, the share flags are accepted and mean
// nothing here.
constexpr uint32_t OF_READ = 0x0;
constexpr uint32_t OF_SHARE_DENY_WRITE = 0x20;

constexpr HRESULT AVIERR_OK = 0;
constexpr HRESULT MakeAviError(int32_t code) { return HRESULT(0x80044000u + uint32_t(code)); }
constexpr HRESULT AVIERR_UNSUPPORTED = MakeAviError(101);
constexpr HRESULT AVIERR_MEMORY = MakeAviError(103);
constexpr HRESULT AVIERR_BADPARAM = MakeAviError(106);
constexpr HRESULT AVIERR_BADHANDLE = MakeAviError(108);
constexpr HRESULT AVIERR_FILEOPEN = MakeAviError(111);
constexpr HRESULT AVIERR_NODATA = MakeAviError(115);
constexpr HRESULT AVIERR_ERROR = MakeAviError(199);

constexpr uint32_t BI_RGB = 0;

// The picture header AVIStreamGetFrame hands out, laid out as on disk (40 bytes).
struct BITMAPINFOHEADER {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;  // positive: rows bottom up
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RECT {
  int32_t left, top, right, bottom;
};

struct AVISTREAMINFOA {
  uint32_t fccType;     // streamtypeVIDEO or streamtypeAUDIO, 0 for other streams
  uint32_t fccHandler;  // the codec's four-character code as the file stores it, or 0
  uint32_t dwFlags;
  uint32_t dwCaps;
  uint16_t wPriority;
  uint16_t wLanguage;
  uint32_t dwScale;  // dwRate / dwScale frames (video) per second
  uint32_t dwRate;
  uint32_t dwStart;  // always 0: frames count from the stream's first
  uint32_t dwLength; // in frames
  uint32_t dwInitialFrames;
  uint32_t dwSuggestedBufferSize;
  uint32_t dwQuality;
  uint32_t dwSampleSize;
  RECT rcFrame;  // 0, 0, width, height
  uint32_t dwEditCount;
  uint32_t dwFormatChangeCount;
  char szName[64];  // the codec's name
};

void AVIFileInit();
void AVIFileExit();

// mode: OF_READ, optionally with share flags; handler must be none. Fails before AVIFileInit.
HRESULT AVIFileOpenA(PAVIFILE* file, const char* name, uint32_t mode, void* handler);
// Returns the reference count left; the file closes at 0.
uint32_t AVIFileRelease(PAVIFILE file);
// The index-th stream of the type (fccType 0: of any type). Pictures attached to a file (cover
// art) are not video streams. AVIERR_NODATA when there is no such stream.
HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* stream, uint32_t fccType, int32_t index);
uint32_t AVIStreamRelease(PAVISTREAM stream);

// size: of the caller's record; at most that much is filled.
HRESULT AVIStreamInfoA(PAVISTREAM stream, AVISTREAMINFOA* info, int32_t size);
// Frames of a video stream, as many as the file's index holds (a header that promises more than
// the file carries is not believed); -1 for no stream.
int32_t AVIStreamLength(PAVISTREAM stream);
// -1 for no stream or a stream without a rate.
int32_t AVIStreamTimeToSample(PAVISTREAM stream, int32_t milliseconds);

// wanted must be none: 24-bit bottom-up pictures are the one format offered. None when the
// stream is not video, its codec has no decoder or its picture size is unusable.
PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, const BITMAPINFOHEADER* wanted);
// None for frames outside 0 .. length - 1 and for frames that do not decode.
void* AVIStreamGetFrame(PGETFRAME decoder, int32_t frame);
HRESULT AVIStreamGetFrameClose(PGETFRAME decoder);
