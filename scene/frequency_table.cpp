#include "scene/frequency_table.h"

FrequencyTable::FrequencyTable()
    : counts_(new uint16_t[kMaxSymbols + 2]), tree_(new uint32_t[kMaxSymbols + 1]) {}

FrequencyTable::~FrequencyTable() {
  delete[] counts_;
  delete[] tree_;
}

void FrequencyTable::Reset(int n) {
  n_ = n;
  for (int i = 0; i < n; ++i) counts_[i] = 1;
  Rebuild();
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

void FrequencyTable::Update(int s) {
  uint16_t before = counts_[s];
  if (before + 256 < 65535) {
    counts_[s] = uint16_t(before + 256);
    total_ += 256;
  } else {
    counts_[s] = 65535;
  }
  if (counts_[s] == 65535 || total_ > 65535) {
    for (int i = 0; i < n_; ++i) {
      uint16_t halved = uint16_t(counts_[i] >> 1);
      counts_[i] = halved ? halved : 1;
    }
    Rebuild();
    return;
  }
  uint32_t delta = uint32_t(counts_[s] - before);
  for (int i = s + 1; i <= n_; i += i & -i) tree_[i] += delta;
}
