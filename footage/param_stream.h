// ParamStream: a keyframed parameter — keys of a time and a fixed number of float values,
// evaluated by linear interpolation. Layers and effects take their animated values from these.
#pragma once

#include <cstdint>
#include <memory>

class ParamStream {
 public:
  ParamStream() = default;
  ~ParamStream() { delete[] data_; }
  ParamStream(const ParamStream&) = delete;
  ParamStream& operator=(const ParamStream&) = delete;

  // Room for keyCount keys of valuesPerKey values, each preceded by its time. The contents are
  // left for the loader to fill. False when the sizes are negative or memory runs out.
  bool Allocate(int32_t keyCount, int32_t valuesPerKey);
  float* Data() { return data_; }
  int32_t KeyCount() const { return keyCount_; }
  // Number of floats in Data(): keyCount x (valuesPerKey + 1).
  int64_t FloatCount() const { return int64_t(keyCount_) * (int64_t(valuesPerKey_) + 1); }

  // Writes up to n values for time t into out. Before the first key and after the last the
  // end keys hold; keys out of order leave out untouched where no segment contains t.
  void Evaluate(float t, float* out, int32_t n) const;

 private:
  int32_t keyCount_ = 0;
  int32_t valuesPerKey_ = 0;
  float* data_ = nullptr;
};

// How layers and effects take a stream for a parameter of n values: a stream of one key is a
// constant, folded into the values at once and dropped (slot emptied); any other stream is
// kept in the slot and evaluated every frame by the slot's owner.
void AssignStream(std::unique_ptr<ParamStream>& slot, std::unique_ptr<ParamStream> stream, float* values, int32_t n);
