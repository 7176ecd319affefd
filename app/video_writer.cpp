#include "app/video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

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
  avcodec_free_context(&audioCodec_);
  av_frame_free(&audioFrame_);
  audioStream_ = nullptr;
  pendingAudio_.clear();
  audioPts_ = 0;
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  sws_freeContext(scaler_);
  scaler_ = nullptr;
  stream_ = nullptr;
  headerWritten_ = false;
}

// Fixed, so that the encoder's choices do not depend on the machine (see Open).
constexpr int kEncoderThreads = 4;

bool VideoWriter::Open(const char* path, int32_t width, int32_t height, int32_t fps, int32_t audioRate) {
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
  codec_->max_b_frames = 0;
  // The same frames make the same file, bit for bit, on any machine: a fixed number of
  // threads, a constant quantiser instead of a rate control that carries state from frame to
  // frame, and a closed group of pictures every second with no scene cuts or B-frames chosen
  // by looking ahead. Each second is then encoded from its own frames alone, so pieces of a
  // capture rendered apart (from a frame number that is a multiple of fps) and joined without
  // re-encoding equal one capture of the whole.
  codec_->thread_count = kEncoderThreads;
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  if (codec->id == AV_CODEC_ID_H264) {
    av_dict_set(&options, "preset", "veryfast", 0);
    char params[128];
    std::snprintf(params, sizeof params, "qp=20:keyint=%i:min-keyint=%i:scenecut=0:bframes=0:open-gop=0", fps, fps);
    av_dict_set(&options, "x264-params", params, 0);
  } else {
    codec_->flags |= AV_CODEC_FLAG_QSCALE | AV_CODEC_FLAG_CLOSED_GOP;
    codec_->global_quality = FF_QP2LAMBDA * 4;
    av_dict_set(&options, "sc_threshold", "1000000000", 0);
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
  if (audioRate > 0 && !OpenAudio(audioRate)) return false;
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

bool VideoWriter::OpenAudio(int32_t rate) {
  // Matroska holds the mix as it is (float samples), so that pieces of a capture keep the exact
  // samples to be joined and encoded once (scripts/render).
  const bool lossless = std::strstr(format_->oformat->name, "matroska") != nullptr;
  const AVCodec* codec = avcodec_find_encoder(lossless ? AV_CODEC_ID_PCM_F32LE : AV_CODEC_ID_AAC);
  if (!codec) {
    std::printf("Error: no audio encoder available.\n");
    return false;
  }
  audioStream_ = avformat_new_stream(format_, nullptr);
  audioCodec_ = avcodec_alloc_context3(codec);
  audioFrame_ = av_frame_alloc();
  if (!audioStream_ || !audioCodec_ || !audioFrame_) {
    std::printf("Error: out of memory opening the audio encoder.\n");
    return false;
  }
  audioCodec_->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
  audioCodec_->sample_rate = rate;
  av_channel_layout_default(&audioCodec_->ch_layout, 2);
  audioCodec_->bit_rate = 192000;
  audioCodec_->time_base = AVRational{1, rate};
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) audioCodec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int result = avcodec_open2(audioCodec_, codec, nullptr);
  if (result < 0) {
    PrintError("cannot open the audio encoder", result);
    return false;
  }
  avcodec_parameters_from_context(audioStream_->codecpar, audioCodec_);
  audioStream_->time_base = audioCodec_->time_base;
  audioFrame_->format = audioCodec_->sample_fmt;
  audioFrame_->sample_rate = rate;
  audioFrame_->nb_samples = audioCodec_->frame_size > 0 ? audioCodec_->frame_size : 1024;
  av_channel_layout_copy(&audioFrame_->ch_layout, &audioCodec_->ch_layout);
  if ((result = av_frame_get_buffer(audioFrame_, 0)) < 0) {
    PrintError("cannot allocate an audio frame", result);
    return false;
  }
  return true;
}

bool VideoWriter::Encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
  int result = avcodec_send_frame(codec, frame);
  if (result < 0) {
    PrintError("encoding failed", result);
    return false;
  }
  while ((result = avcodec_receive_packet(codec, packet_)) >= 0) {
    // Without a duration the container ends the stream at the last frame's start and players
    // drop that frame.
    if (codec == codec_) packet_->duration = 1;
    av_packet_rescale_ts(packet_, codec->time_base, stream->time_base);
    packet_->stream_index = stream->index;
    result = av_interleaved_write_frame(format_, packet_);
    if (result < 0) {
      PrintError("cannot write the video", result);
      return false;
    }
  }
  return result == AVERROR(EAGAIN) || result == AVERROR_EOF;
}

// Encodes the first encoder frame's worth of pending samples.
bool VideoWriter::EncodeAudioFrame() {
  if (av_frame_make_writable(audioFrame_) < 0) return false;
  const int32_t frames = audioFrame_->nb_samples;
  const float* in = pendingAudio_.data();
  if (audioFrame_->format == AV_SAMPLE_FMT_FLTP) {
    auto* left = reinterpret_cast<float*>(audioFrame_->data[0]);
    auto* right = reinterpret_cast<float*>(audioFrame_->data[1]);
    for (int32_t i = 0; i < frames; ++i) left[i] = in[2 * i], right[i] = in[2 * i + 1];
  } else if (audioFrame_->format == AV_SAMPLE_FMT_FLT) {
    std::copy(in, in + 2 * frames, reinterpret_cast<float*>(audioFrame_->data[0]));
  } else if (audioFrame_->format == AV_SAMPLE_FMT_S16) {
    auto* out = reinterpret_cast<int16_t*>(audioFrame_->data[0]);
    for (int32_t i = 0; i < 2 * frames; ++i) out[i] = int16_t(std::lrint(std::clamp(in[i], -1.0f, 1.0f) * 32767.0f));
  } else {
    std::printf("Error: the audio encoder wants a sample format the capture does not make.\n");
    return false;
  }
  pendingAudio_.erase(pendingAudio_.begin(), pendingAudio_.begin() + 2 * frames);
  audioFrame_->pts = audioPts_;
  audioPts_ += frames;
  return Encode(audioCodec_, audioStream_, audioFrame_);
}

bool VideoWriter::WriteAudio(const float* interleaved, int32_t frames) {
  if (!headerWritten_ || !audioCodec_ || frames < 0) return false;
  pendingAudio_.insert(pendingAudio_.end(), interleaved, interleaved + 2 * size_t(frames));
  while (pendingAudio_.size() >= 2 * size_t(audioFrame_->nb_samples)) {
    if (!EncodeAudioFrame()) return false;
  }
  return true;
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
  return Encode(codec_, stream_, frame_);
}

bool VideoWriter::Close() {
  if (!headerWritten_) {
    Release();
    return false;
  }
  bool ok = Encode(codec_, stream_, nullptr);
  if (audioCodec_) {
    // The last samples make a short frame where the encoder takes one, else they fill out a
    // whole frame with silence.
    if (!pendingAudio_.empty()) {
      if (audioCodec_->codec->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
        audioFrame_->nb_samples = int(pendingAudio_.size() / 2);
      else
        pendingAudio_.resize(2 * size_t(audioFrame_->nb_samples), 0.0f);
      ok = EncodeAudioFrame() && ok;
    }
    ok = Encode(audioCodec_, audioStream_, nullptr) && ok;
  }
  ok = av_write_trailer(format_) == 0 && ok;
  Release();
  return ok;
}
