// A ".vae" composition file as a plain tree, with the three ways of moving it: to bytes
// (WriteVae), from bytes through the player's ChunkReader (ReadVae), and to and from the JSON
// description vaec compiles (see tools/README.md for the JSON).
//
// Every field of every record is kept, the ones the player does not read included, so a file
// read and written again gives the same bytes back. What the tree cannot hold (unknown or
// misplaced chunks, bytes beyond a record, sizes that lie) is reported by ReadVae as a
// warning each; such a file reads the way the player reads it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "composition/composition_file.h"

class ChunkReader;

struct VaeStream {
  int32_t valuesPerKey = 0;
  std::vector<float> keys;  // key count x (valuesPerKey + 1): each key's time, then its values
  int32_t KeyCount() const { return static_cast<int32_t>(keys.size() / (static_cast<size_t>(valuesPerKey) + 1)); }
};

struct VaeEffect {
  VaeEffectRecord record = {};
  std::vector<VaeStream> streams;
};

struct VaeComposition;

struct VaeLayer {
  VaeLayerRecord record = {};
  std::vector<VaeStream> streams;  // default streams in index order
  std::vector<VaeEffect> effects;
  std::unique_ptr<VaeComposition> nested;  // type 3 only
};

struct VaeComposition {
  VaeCompositionRecord record = {};
  std::vector<VaeLayer> layers;
};

struct VaePreload {
  VaePreloadRecord record = {};
  std::string file;
};

struct VaeDocument {
  uint32_t rootId = 0;
  VaeFileHeader header = {kVaeVersion, 0, 0, 0};
  std::vector<VaePreload> preload;
  std::unique_ptr<VaeComposition> composition;  // none: the file has no composition chunk
};

// Fails (with a reason) only for what the layout cannot store: a file name of 260 bytes or
// more, a stream whose key data is not a whole number of keys.
bool WriteVae(const VaeDocument& document, std::vector<uint8_t>* bytes, std::string* error);
// Walks the file the way the player's loader does. Each thing the tree cannot hold adds one
// line to warnings; returns false only when the reader holds no file.
bool ReadVae(ChunkReader& reader, VaeDocument* document, std::vector<std::string>* warnings);

// What the compiler refuses beyond the layout's own limits: mistakes the player would read but
// show wrongly or not at all (a footage layer naming no preload id, keys out of time order, a
// nested composition that shows no time). With refuseMistakes off they are warnings, so that
// tests can write such files for the player and a description printed from any file compiles.
struct VaeJsonOptions {
  bool refuseMistakes = true;
};

// Fails with the place and the reason in error. What compiles but looks wrong (a layer outside
// its composition's span) adds a line to warnings.
bool DocumentFromJson(const nlohmann::ordered_json& json, VaeDocument* document, std::string* error,
                      std::vector<std::string>* warnings = nullptr, const VaeJsonOptions& options = {});
nlohmann::ordered_json DocumentToJson(const VaeDocument& document);
// The layout vaec prints: one field a line, arrays of numbers on one line.
std::string FormatVaeJson(const nlohmann::ordered_json& json);

// JSON text to the tree. A text that is not JSON fails with the line and column where it
// stops being JSON.
bool ParseVaeJson(const std::string& text, VaeDocument* document, std::string* error,
                  std::vector<std::string>* warnings = nullptr, const VaeJsonOptions& options = {});
// JSON text to file bytes in one step (ParseVaeJson, then WriteVae).
bool CompileVaeJson(const std::string& text, std::vector<uint8_t>* bytes, std::string* error,
                    std::vector<std::string>* warnings = nullptr, const VaeJsonOptions& options = {});

// Natural number of values of stream index of a layer (effectId < 0) or of an effect.
int32_t NaturalValues(int32_t effectId, int32_t index);
