// Library, files and streams of the video layer: FFmpeg's demuxer behind the AVIFile calls.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include "platform/video/avi_objects.h"
#include "platform/video/avifile.h"

namespace {

int32_t libraryUsers = 0;

// OF_WRITE and OF_READWRITE share these bits with OF_READ; OF_CREATE is its own.
constexpr uint32_t kAccessBits = 0x3;
constexpr uint32_t kCreate = 0x1000;

void PrintError(const char* what, const char* name, int code) {
  char reason[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, reason, sizeof reason);
  std::printf("Error: %s %s: %s.\n", what, name, reason);
}

bool IsVideo(const AVStream* stream) {
  return stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

bool IsType(const AVStream* stream, uint32_t fccType) {
  if (fccType == 0) return true;
  if (fccType == streamtypeVIDEO) return IsVideo(stream);
  if (fccType == streamtypeAUDIO) return stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
  return false;
}

bool Usable(AVRational r) { return r.num > 0 && r.den > 0; }

// Frames per second as the file states it; containers that store no rate get one from their
// time base, in which every timestamp then is a frame.
AVRational FrameRate(const AVStream* stream) {
  if (Usable(stream->avg_frame_rate)) return stream->avg_frame_rate;
  if (Usable(stream->r_frame_rate)) return stream->r_frame_rate;
  if (Usable(stream->time_base)) return av_inv_q(stream->time_base);
  return {25, 1};
}

int64_t ClampToInt32(int64_t v) { return std::clamp<int64_t>(v, 0, std::numeric_limits<int32_t>::max()); }

// The length comes from the stream's duration where the demuxer measured it (for AVI: from the
// index), so a header that claims frames the file does not carry is not believed.
int64_t FrameCount(const AVFormatContext* format, const AVStream* stream, AVRational frameDuration) {
  if (stream->duration != AV_NOPTS_VALUE && stream->duration >= 0) {
    return av_rescale_q_rnd(stream->duration, stream->time_base, frameDuration,
                            AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
  }
  if (stream->nb_frames > 0) return stream->nb_frames;
  if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
    return av_rescale_q(format->duration, AV_TIME_BASE_Q, frameDuration);
  }
  return 0;
}

void DescribeStream(AviStream* s) {
  const AVStream* stream = s->Stream();
  const AVCodecParameters* codec = stream->codecpar;
  AVISTREAMINFOA& info = s->info;
  info = {};
  info.fccHandler = codec->codec_tag;
  std::snprintf(info.szName, sizeof info.szName, "%s", avcodec_get_name(codec->codec_id));
  s->startPts = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  if (IsVideo(stream)) {
    AVRational rate = FrameRate(stream);
    info.fccType = streamtypeVIDEO;
    info.dwRate = uint32_t(rate.num);
    info.dwScale = uint32_t(rate.den);
    s->frameDuration = av_inv_q(rate);
    info.dwLength = uint32_t(ClampToInt32(FrameCount(s->file->format, stream, s->frameDuration)));
    info.rcFrame = {0, 0, codec->width, codec->height};
  } else if (codec->codec_type == AVMEDIA_TYPE_AUDIO && codec->sample_rate > 0) {
    info.fccType = streamtypeAUDIO;
    info.dwRate = uint32_t(codec->sample_rate);
    info.dwScale = 1;
    s->frameDuration = {1, codec->sample_rate};
    if (stream->duration != AV_NOPTS_VALUE && stream->duration >= 0) {
      info.dwLength = uint32_t(ClampToInt32(av_rescale_q(stream->duration, stream->time_base, s->frameDuration)));
    }
  }
}

}  // namespace

void UpdateDiscards(AviFile* file) {
  for (unsigned i = 0; i < file->format->nb_streams; ++i) {
    file->format->streams[i]->discard = file->decoders[i] > 0 ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  }
}

void AVIFileInit() {
  // FFmpeg's warnings about streams it repairs as it goes ("EOI missing" in many MJPEG files)
  // would come once a frame; its errors still show.
  if (libraryUsers++ == 0 && av_log_get_level() > AV_LOG_ERROR) av_log_set_level(AV_LOG_ERROR);
}

void AVIFileExit() {
  if (libraryUsers > 0) --libraryUsers;
}

HRESULT AVIFileOpenA(PAVIFILE* file, const char* name, uint32_t mode, void* handler) {
  if (!file) return AVIERR_BADPARAM;
  *file = nullptr;
  if (!name || handler || (mode & kAccessBits) != OF_READ || (mode & kCreate)) return AVIERR_BADPARAM;
  if (libraryUsers == 0) return AVIERR_ERROR;

  // The "file:" prefix keeps a name such as "http://..." or "pipe:0" a path. Only the AVI
  // demuxer reads it: containers that name further resources (an HLS or concat playlist) would
  // otherwise open any local file they list, past the file system's own rules.
  std::string url = std::string("file:") + name;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  av_dict_set(&options, "format_whitelist", "avi", 0);
  AVFormatContext* format = nullptr;
  int result = avformat_open_input(&format, url.c_str(), av_find_input_format("avi"), &options);
  av_dict_free(&options);
  if (result < 0) {
    PrintError("cannot open video", name, result);
    return AVIERR_FILEOPEN;
  }
  if (std::strcmp(format->iformat->name, "avi") != 0) {
    std::printf("Error: video %s is not an AVI file (%s)\n", name, format->iformat->name);
    avformat_close_input(&format);
    return AVIERR_FILEOPEN;
  }
  result = avformat_find_stream_info(format, nullptr);
  if (result < 0) {
    PrintError("cannot read the streams of video", name, result);
    avformat_close_input(&format);
    return AVIERR_FILEOPEN;
  }
  AviFile* opened = new (std::nothrow) AviFile;
  if (!opened) {
    avformat_close_input(&format);
    return AVIERR_MEMORY;
  }
  opened->format = format;
  opened->decoders.assign(format->nb_streams, 0);
  *file = opened;
  return AVIERR_OK;
}

uint32_t AVIFileRelease(PAVIFILE file) {
  if (!file) return 0;
  if (--file->references > 0) return uint32_t(file->references);
  avformat_close_input(&file->format);
  delete file;
  return 0;
}

HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* stream, uint32_t fccType, int32_t index) {
  if (!stream) return AVIERR_BADPARAM;
  *stream = nullptr;
  if (!file) return AVIERR_BADHANDLE;
  if (index < 0) return AVIERR_BADPARAM;
  int32_t seen = 0;
  for (unsigned i = 0; i < file->format->nb_streams; ++i) {
    if (!IsType(file->format->streams[i], fccType)) continue;
    if (seen++ != index) continue;
    AviStream* s = new (std::nothrow) AviStream;
    if (!s) return AVIERR_MEMORY;
    s->file = file;
    s->index = int32_t(i);
    ++file->references;
    DescribeStream(s);
    *stream = s;
    return AVIERR_OK;
  }
  return AVIERR_NODATA;
}

uint32_t AVIStreamRelease(PAVISTREAM stream) {
  if (!stream) return 0;
  if (--stream->references > 0) return uint32_t(stream->references);
  AVIFileRelease(stream->file);
  delete stream;
  return 0;
}

HRESULT AVIStreamInfoA(PAVISTREAM stream, AVISTREAMINFOA* info, int32_t size) {
  if (!stream) return AVIERR_BADHANDLE;
  if (!info || size < 0) return AVIERR_BADPARAM;
  std::memcpy(info, &stream->info, std::min(size_t(size), sizeof stream->info));
  return AVIERR_OK;
}

int32_t AVIStreamLength(PAVISTREAM stream) { return stream ? int32_t(stream->info.dwLength) : -1; }

int32_t AVIStreamTimeToSample(PAVISTREAM stream, int32_t milliseconds) {
  if (!stream || stream->info.dwRate == 0 || stream->info.dwScale == 0) return -1;
  if (milliseconds <= 0) return 0;
  int64_t sample = int64_t(milliseconds) * stream->info.dwRate / (int64_t(stream->info.dwScale) * 1000);
  return int32_t(std::min<int64_t>(sample, stream->info.dwLength));
}
