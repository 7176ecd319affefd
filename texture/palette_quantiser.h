// Palettisation of normal maps made from height maps: a 256-entry palette of unit normals and
// one index byte per texel, for level 0 and every mipmap level.
//
// The palette is learnt by the NeuQuant neural-net quantiser (a Kohonen map of 256 neurons
// sampled at factor 30) in its published integer form, so the same map always gives the same
// palette. The quantiser's components are the texel bytes in storage order (R, G, B); the
// palette is written as B, G, R for glColorTableEXT's GL_BGR_EXT and then renormalised, since
// the learnt colours are averages of normals and therefore shorter than unit length.
#pragma once

#include <cstdint>

struct Texture;

// Does nothing unless the record is 24 bits and still holds its pixels; otherwise turns it into
// an 8-bit palettised record (flag kTexturePalettised, palette of B, G, R entries) with every
// level rewritten in place to one index per texel.
void Palettise(Texture* texture);

// The network itself, for the palettiser and its tests. One object per quantisation.
class NeuQuant {
 public:
  static constexpr int kNetSize = 256;

  // Learns from `length` bytes of 3-byte texels, looking at one texel in `sampleFactor`
  // (1 ... 30), then unbiases: components 0 ... 255, entry 3 the neuron's number.
  void Learn(const uint8_t* bytes, int32_t length, int32_t sampleFactor);
  // 256 entries of components 3, 2, 1 (B, G, R of texels stored R, G, B).
  void WritePalette(uint8_t* bgr) const;
  // Sorts the neurons by their second component and builds the start table Map() needs.
  void BuildIndex();
  // The number of the neuron nearest (sum of absolute differences) to the given components.
  int Map(int c1, int c2, int c3) const;
  // Neurons after Learn(): components 1, 2, 3 and the neuron's number (sorted by BuildIndex).
  const int (&neurons() const)[kNetSize][4] { return network_; }

 private:
  void ContestAndAlter(int alpha, int rad, int c1, int c2, int c3);
  int Contest(int c1, int c2, int c3);
  void AlterSingle(int alpha, int i, int c1, int c2, int c3);
  void AlterNeighbours(int rad, int i, int c1, int c2, int c3);

  int network_[kNetSize][4] = {};
  int netIndex_[256] = {};
  int bias_[kNetSize] = {};
  int freq_[kNetSize] = {};
  int radPower_[kNetSize >> 3] = {};
};

// Rescales every B, G, R entry, read as a vector (byte - 128) / 127, to unit length. An entry
// with no direction becomes straight up (128, 128, 255), so every entry is a normal.
void RenormalisePalette(uint8_t* bgr);
