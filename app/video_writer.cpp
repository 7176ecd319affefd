#include "app/video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cstdio>

static void PrintError(const char* what, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  std::printf("Error: %s: %s\n", what, text);
}

VideoWriter::~VideoWriter() { Release(); }

void VideoWriter::Release() {
  if (format_ && !(format_->oformat->flags & AVFMT_NOFILE) && format_->pb) avio_closep(&format_->pb);
  avformat_free_context(format_);
  format_ = nullptr;
  avcodec_free_context(&codec_);
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  sws_freeContext(scaler_);
  scaler_ = nullptr;
  stream_ = nullptr;
  headerWritten_ = false;
}

bool VideoWriter::Open(const char* path, int32_t width, int32_t height, int32_t fps) {
  Release();
  // The encoders' statistics would drown the console log; errors are still reported.
  av_log_set_level(AV_LOG_ERROR);
  width_ = width;
  height_ = height;
  int outWidth = width & ~1, outHeight = height & ~1;
  if (outWidth <= 0 || outHeight <= 0 || fps <= 0) {
    std::printf("Error: cannot encode %ix%i frames.\n", width, height);
    return false;
  }
  int result = avformat_alloc_output_context2(&format_, nullptr, nullptr, path);
  if (result < 0 || !format_) {
    PrintError("no container for that file name", result);
    return false;
  }
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (!codec) {
    std::printf("Error: no video encoder available.\n");
    return false;
  }
  stream_ = avformat_new_stream(format_, nullptr);
  codec_ = avcodec_alloc_context3(codec);
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (!stream_ || !codec_ || !frame_ || !packet_) {
    std::printf("Error: out of memory opening the video encoder.\n");
    return false;
  }
  codec_->width = outWidth;
  codec_->height = outHeight;
  codec_->time_base = AVRational{1, fps};
  codec_->framerate = AVRational{fps, 1};
  codec_->pix_fmt = AV_PIX_FMT_YUV420P;
  codec_->gop_size = fps;
  if (codec->id == AV_CODEC_ID_MPEG4) codec_->bit_rate = int64_t(outWidth) * outHeight * fps / 4;
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  if (codec->id == AV_CODEC_ID_H264) {
    av_dict_set(&options, "preset", "veryfast", 0);
    av_dict_set(&options, "crf", "18", 0);
  }
  result = avcodec_open2(codec_, codec, &options);
  av_dict_free(&options);
  if (result < 0) {
    PrintError("cannot open the video encoder", result);
    return false;
  }
  avcodec_parameters_from_context(stream_->codecpar, codec_);
  stream_->time_base = codec_->time_base;

  frame_->format = codec_->pix_fmt;
  frame_->width = outWidth;
  frame_->height = outHeight;
  if ((result = av_frame_get_buffer(frame_, 0)) < 0) {
    PrintError("cannot allocate a video frame", result);
    return false;
  }
  scaler_ = sws_getContext(outWidth, outHeight, AV_PIX_FMT_RGB24, outWidth, outHeight,
                           AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
  if (!scaler_) {
    std::printf("Error: cannot convert frames for the video encoder.\n");
    return false;
  }
  if (!(format_->oformat->flags & AVFMT_NOFILE) &&
      (result = avio_open(&format_->pb, path, AVIO_FLAG_WRITE)) < 0) {
    PrintError(path, result);
    return false;
  }
  if ((result = avformat_write_header(format_, nullptr)) < 0) {
    PrintError("cannot write the video header", result);
    return false;
  }
  headerWritten_ = true;
  nextPts_ = 0;
  return true;
}

bool VideoWriter::Encode(AVFrame* frame) {
  int result = avcodec_send_frame(codec_, frame);
  if (result < 0) {
    PrintError("video encoding failed", result);
    return false;
  }
  while ((result = avcodec_receive_packet(codec_, packet_)) >= 0) {
    // Without a duration the container ends the stream at the last frame's start and players
    // drop that frame.
    packet_->duration = 1;
    av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
    packet_->stream_index = stream_->index;
    result = av_interleaved_write_frame(format_, packet_);
    if (result < 0) {
      PrintError("cannot write the video", result);
      return false;
    }
  }
  return result == AVERROR(EAGAIN) || result == AVERROR_EOF;
}

bool VideoWriter::WriteFrame(const uint8_t* rgbBottomUp) {
  if (!headerWritten_) return false;
  if (av_frame_make_writable(frame_) < 0) return false;
  // Starting at the top row with a negative stride turns the bottom-up rows upright.
  int stride = width_ * 3;
  const uint8_t* source[1] = {rgbBottomUp + size_t(height_ - 1) * stride};
  int strides[1] = {-stride};
  sws_scale(scaler_, source, strides, 0, frame_->height, frame_->data, frame_->linesize);
  frame_->pts = nextPts_++;
  return Encode(frame_);
}

bool VideoWriter::Close() {
  if (!headerWritten_) {
    Release();
    return false;
  }
  bool ok = Encode(nullptr);
  ok = av_write_trailer(format_) == 0 && ok;
  Release();
  return ok;
}
