// Frame decoders of the video layer: FFmpeg's decoder and libswscale behind AVIStreamGetFrame.
//
// Frame n is the n-th picture the decoder gives from the start: its timestamp is the first
// picture's plus n frame durations. The first picture's timestamp is learnt by decoding it when
// the decoder opens, because decoders that reorder frames give their first picture one or more
// frames late by the stored timestamps (B frames in AVI, which keeps no presentation times).
//
// A decoder holds the newest frame it decoded at or before the one asked for ("held"), and the
// frame after it when decoding ran past the one asked for ("ahead"), so that frames asked for
// in order decode each picture once, and a frame asked for inside a gap of the stream's
// timestamps (a dropped frame) shows the picture before it, as a player would.
#include <cstdio>
#include <cstring>
#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include "platform/video/avi_objects.h"
#include "platform/video/avifile.h"

namespace {

// The header sits so that the pixels after it start on a 64-byte boundary, which lets
// libswscale write rows with its vector code.
constexpr size_t kPixelOffset = 64;
constexpr size_t kHeaderOffset = kPixelOffset - sizeof(BITMAPINFOHEADER);

struct ScalerInput {
  int width = 0, height = 0;
  int format = AV_PIX_FMT_NONE;
  int fullRange = -1;
  int colorspace = -1;
  bool operator==(const ScalerInput&) const = default;
};

// The deprecated full-range formats some JPEG-based decoders report: libswscale wants the
// plain format and the range said separately.
AVPixelFormat PlainFormat(AVPixelFormat format, bool* fullRange) {
  switch (format) {
    case AV_PIX_FMT_YUVJ420P: *fullRange = true; return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: *fullRange = true; return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: *fullRange = true; return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: *fullRange = true; return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P: *fullRange = true; return AV_PIX_FMT_YUV411P;
    default: return format;
  }
}

}  // namespace

struct AviGetFrame {
  AviStream* stream = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* received = nullptr;
  AVFrame* held = nullptr;
  AVFrame* ahead = nullptr;
  int64_t origin = 0;      // timestamp of frame 0, in the stream's time base
  int64_t heldFrame = -1;  // frame numbers of held and ahead; -1 when they hold nothing
  int64_t aheadFrame = -1;
  bool flushed = false;      // the decoder was told the stream ended
  bool endOfStream = false;  // and has given its last frame

  SwsContext* scaler = nullptr;
  ScalerInput scalerInput;
  uint8_t* block = nullptr;  // header and pixels
  BITMAPINFOHEADER* header = nullptr;
  uint8_t* pixels = nullptr;
  int32_t width = 0, height = 0;
  int32_t shown = -1;  // the frame whose picture the pixels hold

  ~AviGetFrame() {
    sws_freeContext(scaler);
    av_free(block);
    av_frame_free(&ahead);
    av_frame_free(&held);
    av_frame_free(&received);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
  }
};

namespace {

AVFormatContext* Format(AviGetFrame* g) { return g->stream->file->format; }

int64_t PtsOf(AviGetFrame* g, int64_t frame) {
  return g->origin + av_rescale_q(frame, g->stream->frameDuration, g->stream->Stream()->time_base);
}

int64_t FrameOfPts(AviGetFrame* g, int64_t pts) {
  return av_rescale_q_rnd(pts - g->origin, g->stream->Stream()->time_base, g->stream->frameDuration, AV_ROUND_NEAR_INF);
}

int64_t TimestampOf(const AVFrame* frame) {
  return frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
}

// The frame a decoded picture belongs to, from its timestamp; pictures without one follow the
// last.
int64_t FrameOf(AviGetFrame* g, const AVFrame* frame) {
  int64_t pts = TimestampOf(frame);
  if (pts == AV_NOPTS_VALUE) return g->heldFrame + 1;
  return FrameOfPts(g, pts);
}

// Places the read position at the key frame at or before the timestamp.
bool SeekTo(AviGetFrame* g, int64_t timestamp) {
  AVFormatContext* format = Format(g);
  int result = av_seek_frame(format, g->stream->index, timestamp, AVSEEK_FLAG_BACKWARD);
  // Before the first key frame, or a demuxer that cannot seek by time: from the very start
  // every frame is reachable.
  if (result < 0) result = avformat_seek_file(format, g->stream->index, INT64_MIN, g->stream->startPts, g->stream->startPts, 0);
  if (result < 0) result = avformat_seek_file(format, -1, INT64_MIN, 0, 0, AVSEEK_FLAG_BYTE);
  if (result < 0) return false;
  avcodec_flush_buffers(g->codec);
  av_frame_unref(g->held);
  av_frame_unref(g->ahead);
  g->heldFrame = g->aheadFrame = -1;
  g->flushed = g->endOfStream = false;
  g->stream->file->reader = g;
  return true;
}

// A seek target before the key frame that the seek to timestamp lands on: the previous key
// frame by the index, or a second earlier without one.
int64_t EarlierTarget(AviGetFrame* g, int64_t timestamp) {
  AVStream* stream = g->stream->Stream();
  const AVIndexEntry* entry = avformat_index_get_entry_from_timestamp(stream, timestamp, AVSEEK_FLAG_BACKWARD);
  if (entry) return entry->timestamp - 1;
  return timestamp - av_rescale_q(1, {1, 1}, stream->time_base);
}

// Whether a key frame lies between the held frame and the one asked for, so that seeking to it
// skips decoding the frames before it. Without an index the stream is decoded on.
bool KeyFrameBetween(AviGetFrame* g, int64_t frame) {
  const AVIndexEntry* entry =
      avformat_index_get_entry_from_timestamp(g->stream->Stream(), PtsOf(g, frame), AVSEEK_FLAG_BACKWARD);
  return entry && FrameOfPts(g, entry->timestamp) > g->heldFrame + 1;
}

// Feeds the decoder until it gives a picture into received. False once it has given its last.
bool DecodeNext(AviGetFrame* g) {
  for (;;) {
    int result = avcodec_receive_frame(g->codec, g->received);
    if (result == 0) return true;
    if (result == AVERROR_EOF || (result == AVERROR(EAGAIN) && g->flushed)) {
      g->endOfStream = true;
      return false;
    }
    // EAGAIN wants a packet; any other result was a picture that did not decode, skipped.
    for (;;) {
      if (av_read_frame(Format(g), g->packet) < 0) {
        avcodec_send_packet(g->codec, nullptr);
        g->flushed = true;
        break;
      }
      // An empty packet would tell the decoder the stream ended: in AVI it marks a dropped frame.
      bool ours = g->packet->stream_index == g->stream->index && g->packet->size > 0;
      int sent = ours ? avcodec_send_packet(g->codec, g->packet) : -1;
      av_packet_unref(g->packet);
      if (sent == 0) break;
    }
  }
}

// Makes held the picture shown at frame.
bool Reach(AviGetFrame* g, int64_t frame) {
  // Key frames are found by their stored (decoding) timestamps. A decoder that reorders frames
  // may show a key frame after frames that follow it in the file and need the frames before it
  // (an open group of pictures): a seek that gives a first picture past the frame is repeated
  // from the key frame before, a few times at most.
  constexpr int kSeeksBack = 8;
  bool readOn = g->stream->file->reader == g && g->heldFrame >= 0 && frame >= g->heldFrame &&
                !(frame > g->heldFrame + 1 && KeyFrameBetween(g, frame));
  if (readOn && (frame == g->heldFrame || (g->aheadFrame >= 0 && frame < g->aheadFrame))) return true;
  int64_t target = PtsOf(g, frame);
  int seeks = 0;
  if (!readOn) {
    if (!SeekTo(g, target)) return false;
    seeks = 1;
  }
  for (;;) {
    int64_t at;
    if (g->aheadFrame >= 0) {
      av_frame_move_ref(g->received, g->ahead);
      at = g->aheadFrame;
      g->aheadFrame = -1;
    } else {
      if (g->endOfStream || !DecodeNext(g)) return false;
      at = FrameOf(g, g->received);
    }
    if (at > frame && g->heldFrame >= 0 && g->heldFrame <= frame) {
      av_frame_move_ref(g->ahead, g->received);
      g->aheadFrame = at;
      return true;
    }
    if (at > frame && g->heldFrame < 0 && seeks > 0 && seeks <= kSeeksBack && target > g->stream->startPts) {
      target = EarlierTarget(g, target);
      if (!SeekTo(g, target)) return false;
      ++seeks;
      continue;
    }
    av_frame_unref(g->held);
    av_frame_move_ref(g->held, g->received);
    g->heldFrame = at;
    // A first picture past the frame even from the start is the nearest there is.
    if (at >= frame) return true;
  }
}

// Decodes the first picture to learn frame 0's timestamp, and keeps it as frame 0.
void FindOrigin(AviGetFrame* g) {
  g->origin = g->stream->startPts;
  if (!SeekTo(g, g->origin) || !DecodeNext(g)) return;
  int64_t pts = TimestampOf(g->received);
  if (pts != AV_NOPTS_VALUE) g->origin = pts;
  av_frame_move_ref(g->held, g->received);
  g->heldFrame = 0;
}

bool Convert(AviGetFrame* g, const AVFrame* frame) {
  if (frame->width <= 0 || frame->height <= 0) return false;
  bool fullRange = frame->color_range == AVCOL_RANGE_JPEG;
  AVPixelFormat format = PlainFormat(AVPixelFormat(frame->format), &fullRange);
  ScalerInput input{frame->width, frame->height, format, fullRange, frame->colorspace};
  if (!g->scaler || !(input == g->scalerInput)) {
    sws_freeContext(g->scaler);
    g->scaler = sws_getContext(input.width, input.height, format, g->width, g->height, AV_PIX_FMT_BGR24,
                               SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    g->scalerInput = input;
    if (!g->scaler) return false;
    int colorspace = frame->colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : frame->colorspace;
    sws_setColorspaceDetails(g->scaler, sws_getCoefficients(colorspace), fullRange,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
  }
  // Rows bottom up: the destination starts at the last row and steps backwards.
  const int rowBytes = g->width * 3;
  uint8_t* destination[4] = {g->pixels + size_t(g->height - 1) * size_t(rowBytes), nullptr, nullptr, nullptr};
  int strides[4] = {-rowBytes, 0, 0, 0};
  return sws_scale(g->scaler, frame->data, frame->linesize, 0, frame->height, destination, strides) == g->height;
}

}  // namespace

PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, const BITMAPINFOHEADER* wanted) {
  if (!stream || wanted || stream->info.fccType != streamtypeVIDEO) return nullptr;
  const AVStream* avStream = stream->Stream();
  const AVCodecParameters* parameters = avStream->codecpar;
  if (parameters->width <= 0 || parameters->height <= 0 ||
      av_image_check_size(unsigned(parameters->width), unsigned(parameters->height), 0, nullptr) < 0) {
    std::printf("Error: video picture size %dx%d is not usable.\n", parameters->width, parameters->height);
    return nullptr;
  }
  const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
  if (!decoder) {
    std::printf("Error: no decoder for the video codec %s.\n", avcodec_get_name(parameters->codec_id));
    return nullptr;
  }
  AviGetFrame* g = new (std::nothrow) AviGetFrame;
  if (!g) return nullptr;
  g->width = parameters->width;
  g->height = parameters->height;
  const size_t pixelBytes = size_t(g->width) * size_t(g->height) * 3;
  g->codec = avcodec_alloc_context3(decoder);
  g->packet = av_packet_alloc();
  g->received = av_frame_alloc();
  g->held = av_frame_alloc();
  g->ahead = av_frame_alloc();
  g->block = static_cast<uint8_t*>(av_mallocz(kPixelOffset + pixelBytes));
  bool ready = g->codec && g->packet && g->received && g->held && g->ahead && g->block &&
               avcodec_parameters_to_context(g->codec, parameters) >= 0;
  if (ready) {
    g->codec->pkt_timebase = avStream->time_base;
    g->codec->thread_count = 1;
    int result = avcodec_open2(g->codec, decoder, nullptr);
    if (result < 0) {
      char reason[AV_ERROR_MAX_STRING_SIZE] = {};
      av_strerror(result, reason, sizeof reason);
      std::printf("Error: the %s decoder does not start: %s.\n", decoder->name, reason);
      ready = false;
    }
  }
  if (!ready) {
    delete g;
    return nullptr;
  }
  g->header = reinterpret_cast<BITMAPINFOHEADER*>(g->block + kHeaderOffset);
  g->pixels = g->block + kPixelOffset;
  *g->header = {};
  g->header->biSize = sizeof(BITMAPINFOHEADER);
  g->header->biWidth = g->width;
  g->header->biHeight = g->height;
  g->header->biPlanes = 1;
  g->header->biBitCount = 24;
  g->header->biCompression = BI_RGB;
  g->header->biSizeImage = uint32_t(pixelBytes);

  g->stream = stream;
  ++stream->references;
  ++stream->file->decoders[size_t(stream->index)];
  UpdateDiscards(stream->file);
  FindOrigin(g);
  return g;
}

void* AVIStreamGetFrame(PGETFRAME g, int32_t frame) {
  if (!g || frame < 0 || uint32_t(frame) >= g->stream->info.dwLength) return nullptr;
  if (frame == g->shown) return g->header;
  if (!Reach(g, frame)) return nullptr;
  g->shown = -1;
  if (!Convert(g, g->held)) return nullptr;
  g->shown = frame;
  return g->header;
}

HRESULT AVIStreamGetFrameClose(PGETFRAME g) {
  if (!g) return AVIERR_BADHANDLE;
  AviStream* stream = g->stream;
  AviFile* file = stream->file;
  if (file->reader == g) file->reader = nullptr;
  --file->decoders[size_t(stream->index)];
  UpdateDiscards(file);
  delete g;
  AVIStreamRelease(stream);
  return AVIERR_OK;
}
