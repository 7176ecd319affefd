#include "scene/frequency_table.h"

FrequencyTable::FrequencyTable()
    : counts_(new uint16_t[kMaxSymbols + 2]), tree_(new uint32_t[kMaxSymbols + 1]), raised_(new int32_t[kMaxSymbols]) {}

FrequencyTable::~FrequencyTable() {
  delete[] counts_;
  delete[] tree_;
  delete[] raised_;
}

void FrequencyTable::Reset(int n) {
  n_ = n;
  for (int i = 0; i < n; ++i) counts_[i] = 1;
  // With every count 1, node i of the tree covers i & -i symbols.
  for (int i = 1; i <= n; ++i) tree_[i] = uint32_t(i & -i);
  total_ = uint64_t(n);
  raisedCount_ = 0;
}

void FrequencyTable::Rebuild() {
  total_ = 0;
  for (int i = 1; i <= n_; ++i) tree_[i] = 0;
  for (int i = 1; i <= n_; ++i) {
    tree_[i] += counts_[i - 1];
    total_ += counts_[i - 1];
    int parent = i + (i & -i);
    if (parent <= n_) tree_[parent] += tree_[i];
  }
}

uint64_t FrequencyTable::Below(int s) const {
  uint64_t sum = 0;
  for (int i = s; i > 0; i -= i & -i) sum += tree_[i];
  return sum;
}

int FrequencyTable::Find(uint64_t value, uint64_t* below) const {
  if (value >= total_) return n_;
  uint64_t target = value;
  int position = 0;
  int step = 1;
  while (step * 2 <= n_) step *= 2;
  for (; step > 0; step >>= 1)
    if (position + step <= n_ && tree_[position + step] <= value) {
      position += step;
      value -= tree_[position];
    }
  *below = target - value;
  return position;
}

void FrequencyTable::Add(int s, uint32_t delta) {
  for (int i = s + 1; i <= n_; i += i & -i) tree_[i] += delta;
}

void FrequencyTable::Update(int s) {
  const uint16_t before = counts_[s];
  if (before == 1) raised_[raisedCount_++] = s;
  counts_[s] = before + 256 < 65535 ? uint16_t(before + 256) : uint16_t(65535);
  total_ += uint64_t(counts_[s] - before);
  if (counts_[s] != 65535 && total_ <= 65535) {
    Add(s, uint32_t(counts_[s] - before));
    return;
  }
  // Halving leaves every count of 1 as it is, so only the raised counts change; each leaves
  // the list once it is back at 1. When few changed, the tree takes their differences (added
  // modulo 2^32), else it is built again.
  const bool fewChanged = int64_t(raisedCount_) * 16 < n_;
  if (fewChanged) Add(s, uint32_t(counts_[s] - before));
  int32_t kept = 0;
  for (int32_t r = 0; r < raisedCount_; ++r) {
    const int i = raised_[r];
    const uint16_t old = counts_[i];
    const uint16_t halved = uint16_t(old >> 1) ? uint16_t(old >> 1) : uint16_t(1);
    counts_[i] = halved;
    total_ -= uint64_t(old - halved);
    if (fewChanged) Add(i, uint32_t(halved) - uint32_t(old));
    if (halved > 1) raised_[kept++] = i;
  }
  raisedCount_ = kept;
  if (!fewChanged) Rebuild();
}
