// Code lengths from symbol frequencies (length-limited Huffman), and the canonical codes
// the RAR reader assigns to a set of lengths.
#pragma once

#include <cstdint>

// Every symbol with a non-zero frequency gets a length from 1 to maxLength. At least two
// symbols always get one, so the code is complete: decoders that reject a one-symbol or
// empty code still accept the table.
void BuildCodeLengths(const uint32_t* frequencies, int count, int maxLength, uint8_t* lengths);

// Codes in the canonical order: by length, then by symbol.
void BuildCanonicalCodes(const uint8_t* lengths, int count, uint16_t* codes);
