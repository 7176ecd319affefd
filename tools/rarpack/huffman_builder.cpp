/*
 * Derives code lengths by building a Huffman tree, and turns lengths into canonical codes in a
 * separate step. BuildCodeLengths rebuilds the tree with ever flatter frequencies until it fits
 * the length limit.
 */
#include "tools/rarpack/huffman_builder.h"

#include <algorithm>
#include <vector>

namespace {

// Plain Huffman over the used symbols; returns the longest length.
int HuffmanLengths(const std::vector<uint32_t>& freq, const std::vector<int>& used, uint8_t* lengths) {
  struct Node {
    uint64_t weight;
    int parent;
  };
  std::vector<Node> nodes;
  std::vector<int> order(used.size());
  for (size_t i = 0; i < used.size(); i++) {
    nodes.push_back({freq[used[i]], -1});
    order[i] = static_cast<int>(i);
  }
  std::sort(order.begin(), order.end(), [&](int a, int b) { return nodes[a].weight < nodes[b].weight; });
  // Two queues: sorted leaves, and internal nodes, which are created in weight order.
  size_t leaf = 0, inner = used.size(), innerEnd = used.size();
  // Takes the lighter front of the two queues. A tie goes to the leaf, which keeps the tree as
  // shallow as the weights allow.
  auto take = [&]() {
    if (leaf < order.size() && (inner == innerEnd || nodes[order[leaf]].weight <= nodes[inner].weight))
      return order[leaf++];
    return static_cast<int>(inner++);
  };
  for (size_t k = 1; k < used.size(); k++) {
    int a = take();
    int b = take();
    nodes.push_back({nodes[a].weight + nodes[b].weight, -1});
    innerEnd++;
    nodes[a].parent = nodes[b].parent = static_cast<int>(nodes.size() - 1);
  }
  int longest = 0;
  std::vector<int> depth(nodes.size(), 0);
  // A parent is always created after its children, so going down from the node before the root
  // finds each parent's depth already set.
  for (int i = static_cast<int>(nodes.size()) - 2; i >= 0; i--) depth[i] = depth[nodes[i].parent] + 1;
  for (size_t i = 0; i < used.size(); i++) {
    lengths[used[i]] = static_cast<uint8_t>(depth[i]);
    longest = std::max(longest, depth[i]);
  }
  return longest;
}

}  // namespace

void BuildCodeLengths(const uint32_t* frequencies, int count, int maxLength, uint8_t* lengths) {
  // A copy, because padding and flattening change the counts. Flattening turns 100 into 51 and
  // leaves 1 at 1, so no used symbol drops out; in the end all are 1 and the tree is balanced.
  std::vector<uint32_t> freq(frequencies, frequencies + count);
  std::vector<int> used;
  for (int i = 0; i < count; i++)
    if (freq[i]) used.push_back(i);
  // If only symbol 5 is used, symbol 0 joins it with frequency 1 and both get length 1.
  for (int i = 0; used.size() < 2 && i < count; i++) {
    if (!freq[i]) {
      freq[i] = 1;
      used.push_back(i);
    }
  }
  std::sort(used.begin(), used.end());
  for (int i = 0; i < count; i++) lengths[i] = 0;
  // Flattening the frequencies until the tree is shallow enough costs a little on rare
  // symbols only.
  while (HuffmanLengths(freq, used, lengths) > maxLength)
    for (int s : used) freq[s] = (freq[s] >> 1) | 1;
}

void BuildCanonicalCodes(const uint8_t* lengths, int count, uint16_t* codes) {
  int counts[16] = {};
  for (int i = 0; i < count; i++) counts[lengths[i]]++;
  counts[0] = 0;
  uint32_t next[16] = {};
  uint32_t code = 0;
  for (int len = 1; len < 16; len++) {
    // Lengths 1, 2, 2 give next[1] = 0 and next[2] = (0 + 1) << 1 = 2, so the codes are 0, 10 and
    // 11 in binary.
    next[len] = code;
    code = (code + counts[len]) << 1;
  }
  for (int i = 0; i < count; i++) codes[i] = lengths[i] ? static_cast<uint16_t>(next[lengths[i]]++) : 0;
}
