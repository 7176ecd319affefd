// FrequencyTable: the adaptive model of the packed-data arithmetic coder — one 16-bit count
// per symbol — with prefix sums kept in a Fenwick tree, so that finding the symbol of a code
// and summing the counts below it cost log2(symbols) steps instead of a walk over up to 16384
// counts per symbol. The symbols whose count is above 1 are listed, so the frequent halving
// of a large, mostly unused alphabet touches only them. Room is allocated once for the
// largest symbol width.
#pragma once

#include <cstdint>

class FrequencyTable {
 public:
  static constexpr int kMaxSymbols = 1 << 14;

  FrequencyTable();
  ~FrequencyTable();
  FrequencyTable(const FrequencyTable&) = delete;
  FrequencyTable& operator=(const FrequencyTable&) = delete;

  // n symbols (a power of two up to kMaxSymbols), each with count 1.
  void Reset(int n);
  int Size() const { return n_; }
  uint16_t Count(int s) const { return counts_[s]; }
  uint64_t Total() const { return total_; }
  // Sum of the counts of the symbols below s.
  uint64_t Below(int s) const;
  // The s with Below(s) <= value < Below(s) + Count(s), and Below(s) in below; Size() when
  // value >= Total().
  int Find(uint64_t value, uint64_t* below) const;
  // The model's update after coding s: +256 up to 65535, and halving of every count (but
  // never below 1) once a count reaches 65535 or the total passes 65535.
  void Update(int s);

 private:
  void Rebuild();
  void Add(int s, uint32_t delta);

  int n_ = 0;
  uint16_t* counts_;
  uint32_t* tree_;  // Fenwick tree over counts_, 1-based
  uint64_t total_ = 0;
  int32_t* raised_;  // the symbols whose count is above 1, in no particular order
  int32_t raisedCount_ = 0;
};
