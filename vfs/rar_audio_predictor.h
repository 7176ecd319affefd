// The RAR 2.0 multimedia predictor: each byte of a channel is predicted from that channel's
// last deltas and the delta of the channel just coded; only the prediction error is sent.
// Every 32 bytes a channel nudges the weight whose sign change would have cut its error
// most. The packer runs the very same steps, so both sides stay in lockstep.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "vfs/rar_codes.h"

struct RarAudioChannel {
  int k[5];
  int d[4];
  int lastDelta;
  int lastByte;
  uint32_t errors[11];
  uint32_t count;
};

struct RarAudioState {
  RarAudioChannel channel[kRarMaxChannels];
  int channelDelta;  // shared by all channels
};

// Shifts the channel's delta history and returns the predicted byte.
inline int RarAudioPredict(RarAudioChannel& c, int channelDelta) {
  c.count++;
  c.d[3] = c.d[2];
  c.d[2] = c.d[1];
  c.d[1] = c.lastDelta - c.d[0];
  c.d[0] = c.lastDelta;
  int sum = c.k[0] * c.d[0] + c.k[1] * c.d[1] + c.k[2] * c.d[2] + c.k[3] * c.d[3] + c.k[4] * channelDelta;
  return ((sum >> 3) + c.lastByte) & 0xFF;
}

// Learns from the sent error x and the byte it produced.
inline void RarAudioLearn(RarAudioChannel& c, int& channelDelta, int x, int byte) {
  int d = static_cast<int8_t>(x) * 8;
  int g = channelDelta;
  c.errors[0] += abs(d);
  c.errors[1] += abs(d - c.d[0]);
  c.errors[2] += abs(d + c.d[0]);
  c.errors[3] += abs(d - c.d[1]);
  c.errors[4] += abs(d + c.d[1]);
  c.errors[5] += abs(d - c.d[2]);
  c.errors[6] += abs(d + c.d[2]);
  c.errors[7] += abs(d - c.d[3]);
  c.errors[8] += abs(d + c.d[3]);
  c.errors[9] += abs(d - g);
  c.errors[10] += abs(d + g);
  channelDelta = c.lastDelta = static_cast<int8_t>(byte - c.lastByte);
  c.lastByte = byte;
  if ((c.count & 0x1F) == 0) {
    int best = 0;
    for (int i = 1; i < 11; i++)
      if (c.errors[i] < c.errors[best]) best = i;
    for (uint32_t& e : c.errors) e = 0;
    if (best > 0) {
      int& w = c.k[(best - 1) / 2];
      if (best & 1) {
        if (w >= -16) w--;
      } else if (w < 16) {
        w++;
      }
    }
  }
}

inline uint8_t RarAudioDecode(RarAudioChannel& c, int& channelDelta, int x) {
  int byte = (RarAudioPredict(c, channelDelta) - x) & 0xFF;
  RarAudioLearn(c, channelDelta, x, byte);
  return static_cast<uint8_t>(byte);
}

inline int RarAudioEncode(RarAudioChannel& c, int& channelDelta, uint8_t byte) {
  int x = (RarAudioPredict(c, channelDelta) - byte) & 0xFF;
  RarAudioLearn(c, channelDelta, x, byte);
  return x;
}
