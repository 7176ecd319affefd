#include "texture/wavelet_spiht.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr int32_t kTopThreshold = 1 << 14;
constexpr uint32_t kPositive = 0x80000000u;

// Bits come least significant first within each byte.
struct BitReader {
  const uint8_t* bytes;
  int64_t limit;  // coded size x 8
  int64_t position = 0;

  bool Read(uint32_t* bit) {
    if (position >= limit) return false;
    *bit = (bytes[position >> 3] >> (position & 7)) & 1u;
    ++position;
    return true;
  }
  // A sign that cannot be read counts as 0 (negative).
  uint32_t ReadSign() {
    uint32_t bit = 0;
    return Read(&bit) ? bit : 0u;
  }
};

template <typename T>
T* Allocate(size_t count) {
  return new (std::nothrow) T[count];
}

}  // namespace

bool CreateSpihtPlaneDecoder(SpihtPlaneDecoder* d, int32_t a, int32_t maxCodedBytes) {
  DestroySpihtPlaneDecoder(d);
  const size_t n = size_t(a) * size_t(a);
  d->size = a;
  d->sizeShift = 0;
  while ((int32_t(1) << d->sizeShift) < a) ++d->sizeShift;
  d->coefficients = Allocate<int32_t>(n);
  // Each coefficient with offspring enters LIS at most once as type A and once as type B, and
  // the three roots may enter without offspring: never more than a*a/2 + 3 entries in one pass.
  // Lists grow only where a 1 bit was read: a type A set that turned significant adds four
  // coefficients to LIP or LSP and one type B set, a type B set four type A sets. So no list
  // holds more than 4 entries per coded bit beyond the 4 roots, which bounds a small file's
  // lists however large its planes.
  d->maxCodedBytes = maxCodedBytes < 0 ? 0 : maxCodedBytes;
  const size_t byBits = size_t(d->maxCodedBytes) * 8 * 4 + 8;
  const size_t entries = n + 4 < byBits ? n + 4 : byBits;
  d->insignificantPixels = Allocate<uint32_t>(entries);
  d->insignificantSets = Allocate<uint32_t>(entries);
  d->significantPixels = Allocate<uint32_t>(entries);
  if (!d->coefficients || !d->insignificantPixels || !d->insignificantSets || !d->significantPixels) {
    printf("Error: not enough memory to decode a %ix%i wavelet plane\n", a, a);
    DestroySpihtPlaneDecoder(d);
    return false;
  }
  return true;
}

void DestroySpihtPlaneDecoder(SpihtPlaneDecoder* d) {
  delete[] d->coefficients;
  delete[] d->insignificantPixels;
  delete[] d->insignificantSets;
  delete[] d->significantPixels;
  *d = SpihtPlaneDecoder{};
}

void DecodeSpihtPlane(SpihtPlaneDecoder* d, const uint8_t* coded, int32_t codedBytes, int32_t bitBudget) {
  const int32_t a = d->size;
  const int32_t shift = d->sizeShift;
  const uint32_t columnMask = uint32_t(a) - 1;
  const uint32_t half = uint32_t(a) / 2;
  const uint32_t quarter = uint32_t(a) / 4;
  int32_t* coef = d->coefficients;
  uint32_t* lip = d->insignificantPixels;
  uint32_t* lis = d->insignificantSets;
  uint32_t* lsp = d->significantPixels;

  memset(coef, 0, sizeof(int32_t) * size_t(a) * size_t(a));
  int64_t lipCount = 0, lisCount = 0, lspCount = 0;
  lip[lipCount++] = 0;
  lip[lipCount++] = 1;
  lip[lipCount++] = uint32_t(a);
  lip[lipCount++] = uint32_t(a) + 1;
  lis[lisCount++] = 1u << 1;
  lis[lisCount++] = uint32_t(a) << 1;
  lis[lisCount++] = (uint32_t(a) + 1) << 1;

  BitReader in{coded, int64_t(codedBytes < d->maxCodedBytes ? codedBytes : d->maxCodedBytes) * 8};
  const int64_t budget = bitBudget;

  // Offspring of (i, j) start at (2i, 2j); (0, 0) and the coefficients of the last level have none.
  auto firstOffspring = [&](uint32_t c) { return ((c >> shift) << (shift + 1)) | ((c & columnMask) << 1); };
  auto hasOffspring = [&](uint32_t c) { return c != 0 && (c >> shift) < half && (c & columnMask) < half; };
  auto hasGrandchildren = [&](uint32_t c) {
    return c != 0 && (c >> shift) < quarter && (c & columnMask) < quarter;
  };

  if (in.position < budget) {
    for (int32_t t = kTopThreshold; t > 0; t /= 2) {
      const int64_t lspBefore = lspCount;
      // Sorting pass, insignificant pixels. Kept entries slide down in place.
      int64_t kept = 0;
      int64_t r = 0;
      for (; r < lipCount; ++r) {
        if (in.position > budget) break;
        const uint32_t c = lip[r];
        uint32_t bit = 0;
        if (in.Read(&bit) && bit) {
          lsp[lspCount++] = c | (in.ReadSign() ? kPositive : 0u);
        } else {
          lip[kept++] = c;
        }
      }
      if (r < lipCount) {
        // Stopped by the budget: the list stays as it was apart from what was already decided.
        memmove(lip + kept, lip + r, sizeof(uint32_t) * size_t(lipCount - r));
        lipCount = kept + (lipCount - r);
      } else {
        lipCount = kept;
        // Sorting pass, insignificant sets, including the entries appended on the way.
        kept = 0;
        for (r = 0; r < lisCount; ++r) {
          if (in.position > budget) break;
          const uint32_t entry = lis[r];
          const uint32_t c = entry >> 1;
          uint32_t bit = 0;
          if (!in.Read(&bit) || !bit) {
            lis[kept++] = entry;
            continue;
          }
          if (entry & 1u) {
            const uint32_t o = firstOffspring(c);
            lis[lisCount++] = o << 1;
            lis[lisCount++] = (o + 1) << 1;
            lis[lisCount++] = (o + uint32_t(a)) << 1;
            lis[lisCount++] = (o + uint32_t(a) + 1) << 1;
            continue;
          }
          if (hasOffspring(c)) {
            const uint32_t o = firstOffspring(c);
            const uint32_t offspring[4] = {o, o + 1, o + uint32_t(a), o + uint32_t(a) + 1};
            for (uint32_t k : offspring) {
              uint32_t significant = 0;
              if (in.Read(&significant) && significant) {
                lsp[lspCount++] = k | (in.ReadSign() ? kPositive : 0u);
              } else {
                lip[lipCount++] = k;
              }
            }
            if (hasGrandchildren(c)) lis[lisCount++] = (c << 1) | 1u;
          }
        }
        if (r < lisCount) {
          memmove(lis + kept, lis + r, sizeof(uint32_t) * size_t(lisCount - r));
          lisCount = kept + (lisCount - r);
        } else {
          lisCount = kept;
        }
      }

      // Refinement pass: only the byte limit applies.
      for (int64_t k = 0; k < lspBefore; ++k) {
        uint32_t bit = 0;
        if (in.Read(&bit) && bit) {
          const uint32_t c = lsp[k] & ~kPositive;
          coef[c] = int32_t(uint32_t(coef[c]) | uint32_t(t));
        }
      }
      for (int64_t k = lspBefore; k < lspCount; ++k) {
        const uint32_t c = lsp[k] & ~kPositive;
        coef[c] = (lsp[k] & kPositive) ? t : -2 * t;
      }
      if (in.position >= budget) break;
    }
  }
  d->insignificantPixelCount = lipCount;
  d->insignificantSetCount = lisCount;
  d->significantPixelCount = lspCount;
}
