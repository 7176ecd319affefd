/*
 * Turns a composition tree into a JSON description and back, and prints that JSON in a fixed
 * layout. Reading goes from text to a JSON value and then through Parser, which descends from
 * composition to layer to stream and carries a path such as composition.layers[0].streams for its
 * messages. Writing is done by free functions that choose, for each value, a form the Parser reads
 * back to the same bits. Both directions share the name tables and NaturalValues, so a change
 * there affects both. Preload ids and the uids already given have to be in the Parser before it
 * reads a composition, because layers are checked against the ids and missing uids are chosen
 * around the given ones.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "composition/layer.h"
#include "footage/blend_mode.h"
#include "footage/post_effect.h"
#include "tools/vaec/vae_document.h"

using Json = nlohmann::ordered_json;

namespace {

struct Name {
  const char* name;
  int32_t value;
};

// The tables serve both directions: Parser::Named goes from name to value, NameOf from value to
// name. A value without an entry is written and read as a plain number.
const Name kBlendNames[] = {{"normal", kBlendNormal},           {"additive", kBlendAdditive},
                            {"multiply", kBlendMultiply},       {"subtractive", kBlendSubtractive},
                            {"screen", kBlendScreen},           {"previous", kBlendKeepFunction}};
const Name kTypeNames[] = {{"solid", kLayerSolid}, {"footage", kLayerFootage}, {"composition", kLayerComposition}};
const Name kEffectNames[] = {{"blur", kEffectBlur},     {"noise", kEffectNoise},
                             {"brightness_contrast", kEffectBrightnessContrast},
                             {"invert", kEffectInvert}, {"twirl", kEffectTwirl},
                             {"glow", kEffectGlow}};

// The position in this array is the stream's index in a layer. kLayerValues runs parallel to it,
// and the count 6 is repeated in StreamNames and NaturalValues, so all four places change
// together.
const char* const kLayerStreams[] = {"position", "rotation", "scale", "opacity", "anchor", "source_time"};
const int32_t kLayerValues[] = {2, 1, 2, 1, 2, 1};

struct ParamNames {
  const char* const* names;
  int32_t count;
};

// An effectId of -1 stands for the layer itself. Noise shares the single name of blur. An effect
// without a case here, glow included, gets an empty list, so its streams are addressed by index.
// The arrays are static because the returned pointers outlive the call.
ParamNames StreamNames(int32_t effectId) {
  static const char* const blur[] = {"amount"};
  static const char* const bc[] = {"brightness", "contrast"};
  static const char* const invert[] = {"keep"};
  static const char* const twirl[] = {"angle", "radius", "center"};
  switch (effectId) {
    case -1: return {kLayerStreams, 6};
    case kEffectBlur:
    case kEffectNoise: return {blur, 1};
    case kEffectBrightnessContrast: return {bc, 2};
    case kEffectInvert: return {invert, 1};
    case kEffectTwirl: return {twirl, 3};
    default: return {nullptr, 0};
  }
}

// Null when the table has no such value; NamedJson takes that as the sign to write the number.
template <size_t N>
const char* NameOf(const Name (&table)[N], int32_t value) {
  for (const Name& n : table) {
    if (n.value == value) return n.name;
  }
  return nullptr;
}

// Comparing bits instead of values tells -0.0 from 0.0, which == cannot.
uint32_t Bits(float f) {
  uint32_t b;
  memcpy(&b, &f, 4);
  return b;
}

// The shortest decimal that reads back as the same float, so 0.1f prints as 0.1; integral
// values print as integers. Infinities and NaNs have no JSON number and print as their bits.
Json FloatJson(float f) {
  if (!std::isfinite(f)) {
    char bits[16];
    snprintf(bits, sizeof bits, "0x%08x", Bits(f));
    return bits;
  }
  // Six digits are tried first and nine are enough for any float. 0.1f passes at once as 0.1,
  // while 1.0f / 3 fails with six and seven digits and passes with eight as 0.33333334.
  char text[32];
  for (int digits = 6; digits <= 9; digits++) {
    snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(f));
    // The reading back goes through a double, as the JSON parser's does.
    if (static_cast<float>(strtod(text, nullptr)) == f) break;
  }
  // The double is taken from the text, not from f: widening 0.1f directly would print as
  // 0.10000000149011612.
  double d = strtod(text, nullptr);
  // Negative zero stays a double, since an integer zero would lose the sign. The 1e15 limit keeps
  // the cast well inside the range of int64_t.
  if (d == std::floor(d) && std::fabs(d) < 1e15 && !(d == 0 && std::signbit(d))) return static_cast<int64_t>(d);
  return d;
}

// Well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool IsUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // n is the number of continuation bytes the lead byte announces; 9 marks a byte that cannot
    // start a character. The next line also rejects a character cut off by the end of the string.
    size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
    if (n == 9 || i + n >= s.size()) return false;
    // The mask keeps the payload bits of the lead byte: five for n = 1, four for n = 2, three for
    // n = 3. For C3 A9 that leaves 3, and the loop makes it 3 << 6 | 0x29 = 0xE9.
    uint32_t cp = n == 0 ? c : c & (0x3F >> n);
    for (size_t k = 1; k <= n; k++) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d >> 6) != 2) return false;
      cp = cp << 6 | (d & 0x3F);
    }
    // Indexed by n, the smallest code point that needs that many continuation bytes. C0 80 decodes
    // to 0, which is below 0x80, and is refused.
    static const uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

// Names authored on Windows are often not UTF-8 (code page 1252). Such a name is printed with
// one character per byte, U+0000 to U+00FF, so that it still reads and keeps its bytes.
std::string BytesAsLatin1(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      // Two-byte UTF-8 for U+0080 to U+00FF: the byte E9 becomes C3 A9. The result is therefore
      // valid UTF-8 whatever the input bytes were.
      out.push_back(static_cast<char>(0xC0 | c >> 6));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// The inverse of BytesAsLatin1. The lead bytes C2 and C3 cover exactly U+0080 to U+00FF, so any
// other byte from 0x80 up fails here. On failure out holds the part converted so far.
bool Latin1AsBytes(const std::string& s, std::string* out) {
  out->clear();
  for (size_t i = 0; i < s.size(); i++) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out->push_back(static_cast<char>(c));
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) >> 6) == 2) {
      // The ++i consumes the continuation byte as well. For C3 A9 the lead gives 3 << 6 = C0, the
      // second byte adds 29, and the result is E9.
      out->push_back(static_cast<char>((c & 0x03) << 6 | (static_cast<unsigned char>(s[++i]) & 0x3F)));
    } else {
      return false;
    }
  }
  return true;
}

// Text of a float as the description would give it: 2.5, 12, -0.125.
std::string FloatText(float f) { return FloatJson(f).dump(); }

// Holds what the recursive reading shares: where messages go, the options, the known footage ids
// and the uids in use. The ids accumulate, so one instance serves one document. A method that
// returns false has written the error and may leave its output half filled.
class Parser {
 public:
  // The two pointers are kept, so their targets must outlive the parser. error must not be null
  // because Fail writes through it; warnings may be null, and then warnings are dropped.
  Parser(std::string* error, std::vector<std::string>* warnings, const VaeJsonOptions& options)
      : error_(error), warnings_(warnings), options_(options) {}

  // The result is false in every case so that callers can write return Fail(...). A later call
  // replaces the text of an earlier one.
  bool Fail(const std::string& where, const std::string& what) {
    *error_ = where + ": " + what;
    return false;
  }
  void Warn(const std::string& where, const std::string& what) {
    if (warnings_) warnings_->push_back(where + ": " + what);
  }
  // Something the player reads but shows wrongly or not at all.
  bool Mistake(const std::string& where, const std::string& what) {
    // True means go on: in the lenient mode the value is kept as given and only a warning is
    // added. Callers therefore return only when this is false.
    if (options_.refuseMistakes) return Fail(where, what);
    Warn(where, what);
    return true;
  }
  // Has to run for the preload items before any layer is read; Layer looks its footage id up in
  // this set.
  void AddFootageId(int32_t id) { footageIds_.insert(id); }

  // Besides numbers this takes inf, -inf, nan and a ten-character 0x string holding the float's
  // bits, the form FloatJson writes for values JSON has no number for. For example, 0x7f800000
  // gives infinity.
  bool Float(const Json& j, const std::string& where, float* out) {
    if (j.is_number()) {
      *out = static_cast<float>(j.get<double>());
      return true;
    }
    if (j.is_string()) {
      const std::string& s = j.get_ref<const std::string&>();
      if (s == "inf") *out = INFINITY;
      else if (s == "-inf") *out = -INFINITY;
      else if (s == "nan") *out = NAN;
      else if (s.size() == 10 && s.compare(0, 2, "0x") == 0) {
        uint32_t b = static_cast<uint32_t>(strtoul(s.c_str() + 2, nullptr, 16));
        memcpy(out, &b, 4);
      } else {
        return Fail(where, "\"" + s + "\" is not a number");
      }
      return true;
    }
    return Fail(where, "a number is needed");
  }

  // Takes integers, floats without a fraction such as 3.0, and strings that start with 0x. The
  // 1e18 limit on floats keeps the cast inside int64_t. The limits are checked at the end for
  // every form; hi must not be negative, as it is also compared unsigned.
  bool Integer(const Json& j, const std::string& where, int64_t lo, int64_t hi, int64_t* out) {
    if (j.is_number_integer() || j.is_number_unsigned()) {
      if (j.is_number_unsigned()) {
        uint64_t u = j.get<uint64_t>();
        // Compared before the cast, because an unsigned value above INT64_MAX would turn negative
        // and could slip under hi.
        if (u > static_cast<uint64_t>(hi)) return Fail(where, "number out of range");
        *out = static_cast<int64_t>(u);
      } else {
        *out = j.get<int64_t>();
      }
    } else if (j.is_number_float() && std::floor(j.get<double>()) == j.get<double>() && std::fabs(j.get<double>()) < 1e18) {
      *out = static_cast<int64_t>(j.get<double>());
    } else if (j.is_string() && j.get_ref<const std::string&>().compare(0, 2, "0x") == 0) {
      char* end;
      const std::string& s = j.get_ref<const std::string&>();
      *out = static_cast<int64_t>(strtoull(s.c_str() + 2, &end, 16));
      // *end catches text after the digits. A bare 0x leaves *end at the terminator, so it needs
      // the test on the size.
      if (*end || s.size() == 2) return Fail(where, "\"" + s + "\" is not a hexadecimal number");
    } else {
      return Fail(where, "an integer is needed");
    }
    if (*out < lo || *out > hi) return Fail(where, "number out of range");
    return true;
  }

  bool I32(const Json& j, const std::string& where, int32_t* out) {
    int64_t v;
    if (!Integer(j, where, INT32_MIN, INT32_MAX, &v)) return false;
    *out = static_cast<int32_t>(v);
    return true;
  }

  // Accepts the signed and the unsigned reading of 32 bits.
  bool U32(const Json& j, const std::string& where, uint32_t* out) {
    int64_t v;
    // -1 and 4294967295 both pass and both store 0xFFFFFFFF.
    if (!Integer(j, where, INT32_MIN, UINT32_MAX, &v)) return false;
    *out = static_cast<uint32_t>(v);
    return true;
  }

  // Names match exactly, case included. A value that is not a string goes to I32 and may be a
  // number the table lacks, which lets files with unnamed types or effects be described. A
  // hexadecimal string is not accepted here.
  template <size_t N>
  bool Named(const Json& j, const std::string& where, const Name (&table)[N], int32_t* out) {
    if (j.is_string()) {
      for (const Name& n : table) {
        if (j.get_ref<const std::string&>() == n.name) {
          *out = n.value;
          return true;
        }
      }
      std::string names;
      for (const Name& n : table) names += std::string(names.empty() ? "" : ", ") + n.name;
      return Fail(where, "\"" + j.get<std::string>() + "\" is none of " + names + " (or a number)");
    }
    return I32(j, where, out);
  }

  // Called before an object's members are read. Refusing unknown keys turns a misspelt field into
  // an error; otherwise its default would be used silently.
  bool Fields(const Json& j, const std::string& where, std::initializer_list<const char*> allowed) {
    if (!j.is_object()) return Fail(where, "an object is needed");
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool known = false;
      for (const char* a : allowed) known = known || it.key() == a;
      if (!known) return Fail(where, "unknown field \"" + it.key() + "\"");
    }
    return true;
  }

  // An absent key leaves *out as it was, so callers store the default first and then call this. A
  // key that is present but null is an error. contains has to come first, because operator[] on a
  // const value needs an existing key. OptU32 and OptI32 work the same way.
  bool OptFloat(const Json& j, const char* key, const std::string& where, float* out) {
    return !j.contains(key) || Float(j[key], where + "." + key, out);
  }
  bool OptU32(const Json& j, const char* key, const std::string& where, uint32_t* out) {
    return !j.contains(key) || U32(j[key], where + "." + key, out);
  }
  bool OptI32(const Json& j, const char* key, const std::string& where, int32_t* out) {
    return !j.contains(key) || I32(j[key], where + "." + key, out);
  }

  // Accepts null, one number, an array of values, an array of keys, or an object with fpk and
  // keys. All end as one flat list: [1, 2] becomes keys {0, 1, 2} with two values per key, and
  // [[0, 5], [2, 7]] becomes {0, 5, 2, 7} with one.
  bool Stream(const Json& j, const std::string& where, int32_t natural, VaeStream* out) {
    out->keys.clear();
    // Null is a gap: no keys and the natural number of values. StreamJson writes null for the same
    // state.
    if (j.is_null()) {
      out->valuesPerKey = natural;
      return true;
    }
    if (j.is_number() || j.is_string()) {
      float v;
      if (!Float(j, where, &v)) return false;
      // A bare number is one value even where the stream's natural count is two; it is not spread
      // over both.
      out->valuesPerKey = 1;
      out->keys = {0.0f, v};
      return true;
    }
    const Json* keys = &j;
    // -1 means that no fpk was given; 0 is a valid count, for keys that hold only a time.
    int32_t fpk = -1;
    if (j.is_object()) {
      if (!Fields(j, where, {"fpk", "keys"})) return false;
      // A value I32 refuses and a negative one end in the same message, as this Fail replaces the
      // text I32 wrote.
      if (j.contains("fpk") && (!I32(j["fpk"], where + ".fpk", &fpk) || fpk < 0)) return Fail(where, "fpk must be 0 or more");
      if (!j.contains("keys")) {
        out->valuesPerKey = fpk >= 0 ? fpk : natural;
        return true;
      }
      keys = &j["keys"];
    }
    if (!keys->is_array()) return Fail(where, "a number, an array of values or an array of keys is needed");
    // The first element decides between a constant and a list of keys. In [1, [2]] the second
    // element is then read as a number and fails.
    if (!keys->empty() && !(*keys)[0].is_array()) {
      // One key at time 0: a constant.
      if (fpk >= 0 && static_cast<size_t>(fpk) != keys->size()) return Fail(where, "fpk does not match the values");
      out->valuesPerKey = static_cast<int32_t>(keys->size());
      out->keys.push_back(0.0f);
      for (size_t i = 0; i < keys->size(); i++) {
        float v;
        if (!Float((*keys)[i], where + "[" + std::to_string(i) + "]", &v)) return false;
        out->keys.push_back(v);
      }
      return true;
    }
    if (keys->empty()) {
      out->valuesPerKey = fpk >= 0 ? fpk : natural;
      return true;
    }
    // Remembered separately because key 0 fills in fpk below, and the message for a wrong length
    // depends on whether the count was stated or inferred.
    const bool fpkGiven = fpk >= 0;
    float previousTime = 0;
    for (size_t k = 0; k < keys->size(); k++) {
      const Json& key = (*keys)[k];
      std::string at = where + "[" + std::to_string(k) + "]";
      if (!key.is_array() || key.empty()) return Fail(at, "a key is an array: its time, then its values");
      // Without an fpk, key 0 sets the count for the whole stream: [0, 5, 6] means a time and two
      // values, so fpk becomes 2.
      if (fpk < 0) fpk = static_cast<int32_t>(key.size()) - 1;
      if (key.size() != static_cast<size_t>(fpk) + 1) {
        if (fpkGiven) {
          return Fail(at, "a key holds " + std::to_string(key.size()) + " numbers, fpk + 1 = " + std::to_string(fpk + 1) + " are needed");
        }
        return Fail(at, "this key holds " + std::to_string(key.size() - 1) + " values after its time, key 0 holds " +
                            std::to_string(fpk) + "; every key of a stream holds the same number");
      }
      for (size_t i = 0; i < key.size(); i++) {
        float v;
        if (!Float(key[i], at + "[" + std::to_string(i) + "]", &v)) return false;
        out->keys.push_back(v);
      }
      // The player looks for the first segment that holds the time, so keys out of order leave
      // the parameter frozen between them. Equal times are a jump and are fine.
      float time = out->keys[out->keys.size() - key.size()];
      if (k > 0 && time < previousTime && !Mistake(at, "key at " + FloatText(time) + " s comes after a key at " + FloatText(previousTime) +
                            " s; keys are in ascending time")) {
        return false;
      }
      // The comparison is with the key just before, not with the latest time so far. In the
      // lenient mode times of 0, 5, 3, 4 give one warning, at the 3.
      previousTime = time;
    }
    out->valuesPerKey = fpk;
    return true;
  }

  // An array gives streams by position, an object by name or decimal index. effectId chooses the
  // names and natural counts, with -1 for a layer's own streams.
  bool Streams(const Json& j, const std::string& where, int32_t effectId, std::vector<VaeStream>* out) {
    out->clear();
    if (j.is_array()) {
      out->resize(j.size());
      for (size_t i = 0; i < j.size(); i++) {
        if (!Stream(j[i], where + "[" + std::to_string(i) + "]", NaturalValues(effectId, static_cast<int32_t>(i)), &(*out)[i])) return false;
      }
      return true;
    }
    if (!j.is_object()) return Fail(where, "an object of named streams or an array of streams is needed");
    ParamNames names = StreamNames(effectId);
    // Collected first and parsed afterwards, because out has to be sized for the highest index
    // before any stream can be filled. value points into j, which outlives this list.
    struct Given {
      int32_t index;
      std::string key;
      const Json* value;
    };
    std::vector<Given> given;
    int32_t count = 0;
    for (auto it = j.begin(); it != j.end(); ++it) {
      int32_t index = -1;
      // Names are tried before indices. On a layer "rotation" and "1" both reach stream 1; if both
      // are given, the later one in the text replaces the earlier, since Stream clears the keys.
      for (int32_t i = 0; i < names.count; i++) {
        if (it.key() == names.names[i]) index = i;
      }
      if (index < 0) {
        char* end;
        long v = strtol(it.key().c_str(), &end, 10);
        // *end refuses keys such as 1a, and the limit of 4096 bounds the resize that follows from
        // the highest index.
        if (it.key().empty() || *end || v < 0 || v > 4096) {
          std::string known;
          for (int32_t i = 0; i < names.count; i++) known += std::string(i ? ", " : "") + names.names[i];
          return Fail(where, "unknown stream \"" + it.key() + "\"" + (known.empty() ? " (use indices)" : " (" + known + " or an index)"));
        }
        index = static_cast<int32_t>(v);
      }
      given.push_back({index, it.key(), &it.value()});
      count = std::max(count, index + 1);
    }
    out->resize(static_cast<size_t>(count));
    // Streams that are skipped become gaps. A layer that gives only opacity, index 3, gets four
    // streams, the first three without keys and with 2, 1 and 2 values per key.
    for (int32_t i = 0; i < count; i++) (*out)[i].valuesPerKey = NaturalValues(effectId, i);
    for (const Given& g : given) {
      if (!Stream(*g.value, where + "." + g.key, NaturalValues(effectId, g.index), &(*out)[g.index])) return false;
    }
    return true;
  }

  // The bytes lie in memory as r, g, b, a, with alpha 255 when it is not given. On a little-endian
  // machine #102030 therefore becomes the word 0xFF302010.
  bool Color(const Json& j, const std::string& where, uint32_t* out) {
    uint8_t c[4] = {255, 255, 255, 255};
    if (j.is_string()) {
      const std::string& s = j.get_ref<const std::string&>();
      // The digits are checked here because strtoul would accept signs and blanks and would stop
      // quietly at a wrong character.
      if ((s.size() != 7 && s.size() != 9) || s[0] != '#' || strspn(s.c_str() + 1, "0123456789abcdefABCDEF") != s.size() - 1) {
        return Fail(where, "a colour is \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)]");
      }
      for (size_t i = 0; i < (s.size() - 1) / 2; i++) c[i] = static_cast<uint8_t>(strtoul(s.substr(1 + 2 * i, 2).c_str(), nullptr, 16));
    } else if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
      for (size_t i = 0; i < j.size(); i++) {
        int64_t v;
        if (!Integer(j[i], where + "[" + std::to_string(i) + "]", 0, 255, &v)) return false;
        c[i] = static_cast<uint8_t>(v);
      }
    } else {
      return Fail(where, "a colour is \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)]");
    }
    memcpy(out, c, 4);
    return true;
  }

  // The order of the steps matters: the type decides which fields are allowed, and defaults are
  // stored before the optional reads. compositionEnd must already be final, as it is the end of a
  // layer that gives none.
  bool Layer(const Json& j, const std::string& where, float compositionEnd, VaeLayer* out) {
    if (!Fields(j, where, {"type", "start", "end", "color", "footage", "source", "blend", "width", "height", "time_offset",
                           "time_stretch", "source_offset", "extra", "reserved20", "reserved32", "streams", "effects",
                           "composition"})) {
      return false;
    }
    VaeLayerRecord& r = out->record;
    // Without a "type" the fields decide, "composition" before "footage", and a layer with neither
    // is solid. An explicit type replaces the guess, and the checks below then refuse fields that
    // do not fit it.
    r.type = j.contains("composition") ? 3 : j.contains("footage") ? 2 : 1;
    if (j.contains("type") && !Named(j["type"], where + ".type", kTypeNames, &r.type)) return false;
    r.end = compositionEnd;
    r.width = r.height = 1.0f;
    r.timeStretch = 1.0f;
    if (!OptFloat(j, "start", where, &r.start) || !OptFloat(j, "end", where, &r.end)) return false;
    // The default follows the start just read, so a layer starting at 5 gets a time offset of 5.
    // Moving this above the read would leave the offset behind.
    r.timeOffset = r.start;
    if (!OptFloat(j, "width", where, &r.width) || !OptFloat(j, "height", where, &r.height) ||
        !OptFloat(j, "time_offset", where, &r.timeOffset) || !OptFloat(j, "time_stretch", where, &r.timeStretch) ||
        !OptFloat(j, "source_offset", where, &r.sourceOffset) || !OptFloat(j, "extra", where, &r.extra) ||
        !OptU32(j, "reserved20", where, &r.reserved20) || !OptU32(j, "reserved32", where, &r.reserved32)) {
      return false;
    }
    if (j.contains("blend") && !Named(j["blend"], where + ".blend", kBlendNames, &r.blendMode)) return false;
    if (r.type == kLayerSolid) {
      // White and opaque when no colour is given: all four bytes are 255.
      r.source = 0xFFFFFFFF;
      if (j.contains("color") && !Color(j["color"], where + ".color", &r.source)) return false;
    } else if (j.contains("color")) {
      return Fail(where, "only a solid layer has a colour");
    }
    if (r.type == kLayerFootage) {
      if (!j.contains("footage") && !j.contains("source")) return Fail(where, "a footage layer needs \"footage\": a preload id");
      if (!OptU32(j, "footage", where, &r.source)) return false;
    } else if (j.contains("footage")) {
      return Fail(where, "only a footage layer has \"footage\"");
    }
    // The raw word is read last, so when "source" is present it replaces the value from "color" or
    // "footage".
    if (!OptU32(j, "source", where, &r.source)) return false;
    // The player would mark the layer invalid and never draw it.
    if (r.type == kLayerFootage && !footageIds_.count(static_cast<int32_t>(r.source))) {
      std::string ids;
      for (int32_t id : footageIds_) ids += (ids.empty() ? "" : ", ") + std::to_string(id);
      if (!Mistake(where + (j.contains("footage") ? ".footage" : ".source"),
                  std::to_string(static_cast<int32_t>(r.source)) + " is no preload item's id (" +
                      (ids.empty() ? "there are no preload items" : "ids: " + ids) + ")")) {
        return false;
      }
    }
    if (j.contains("streams") && !Streams(j["streams"], where + ".streams", -1, &out->streams)) return false;
    if (j.contains("effects")) {
      const Json& effects = j["effects"];
      if (!effects.is_array()) return Fail(where + ".effects", "an array is needed");
      for (size_t i = 0; i < effects.size(); i++) {
        std::string at = where + ".effects[" + std::to_string(i) + "]";
        VaeEffect effect;
        if (!Fields(effects[i], at, {"kind", "streams"})) return false;
        if (!effects[i].contains("kind")) return Fail(at, "\"kind\" is needed");
        // Read before the streams, because the effect id determines which stream names and value
        // counts apply.
        if (!Named(effects[i]["kind"], at + ".kind", kEffectNames, &effect.record.effectId)) return false;
        if (effects[i].contains("streams") && !Streams(effects[i]["streams"], at + ".streams", effect.record.effectId, &effect.streams)) {
          return false;
        }
        out->effects.push_back(std::move(effect));
      }
    }
    if (j.contains("composition")) {
      if (r.type != kLayerComposition) return Fail(where, "only a layer of type composition has a nested composition");
      out->nested = std::make_unique<VaeComposition>();
      // The record is passed as holder only now that its span, offsets and stretch are read; a
      // nested composition without an end takes its length from them. A composition layer without
      // this field is accepted and keeps nested null.
      if (!Composition(j["composition"], where + ".composition", &r, out->nested.get())) return false;
    }
    return true;
  }

  // holder: the layer that shows a nested composition; none for the root.
  bool Composition(const Json& j, const std::string& where, const VaeLayerRecord* holder, VaeComposition* out) {
    if (!Fields(j, where, {"start", "end", "fps", "uid", "layers", "reserved0", "reserved4", "reserved12", "reserved16"})) {
      return false;
    }
    VaeCompositionRecord& r = out->record;
    r.framesPerSecond = 25;
    // A named value, so that the reference below has something to refer to for the whole method
    // when there are no layers.
    const Json empty = Json::array();
    const Json& layers = j.contains("layers") ? j["layers"] : empty;
    if (!layers.is_array()) return Fail(where + ".layers", "an array is needed");
    // Without an end the composition runs as long as its longest layer.
    for (size_t i = 0; i < layers.size(); i++) {
      float end;
      // A first look at the layers just for their ends: 4 and 6 give 6. An end that cannot be read
      // is passed over here, and Layer fails on it later with its full path.
      if (layers[i].is_object() && layers[i].contains("end") && Float(layers[i]["end"], where, &end)) r.end = std::max(r.end, end);
    }
    // An explicit "end" replaces the one found from the layers, even when it is shorter.
    if (!OptFloat(j, "start", where, &r.start) || !OptFloat(j, "end", where, &r.end) ||
        !OptU32(j, "fps", where, &r.framesPerSecond) || !OptU32(j, "reserved0", where, &r.reserved0) ||
        !OptU32(j, "reserved4", where, &r.reserved4) || !OptU32(j, "reserved12", where, &r.reserved12) ||
        !OptU32(j, "reserved16", where, &r.reserved16)) {
      return false;
    }
    // A nested composition whose layers give no end would end at 0, and every layer that takes
    // its end with it: it runs for as long as the layer that holds it shows it, in its own time.
    if (holder && !j.contains("end") && r.end == 0 && !layers.empty()) {
      // The start cancels out, leaving (end + sourceOffset - timeOffset) / timeStretch. A holder
      // from 2 to 10 with time offset 2, source offset 1 and stretch 2 gives (8 + 1 - 0) / 2 =
      // 4.5.
      double shown = ((double(holder->end) - holder->start) + holder->sourceOffset - (double(holder->timeOffset) - holder->start)) /
                     holder->timeStretch;
      // A stretch of zero gives an infinity or a NaN and a negative one can give a negative time;
      // such results are dropped and the end stays 0 for the check below.
      if (std::isfinite(shown) && shown > 0) r.end = static_cast<float>(shown);
      if (!(r.end > r.start) &&
          !Mistake(where, "without an \"end\" this composition shows nothing: its layer shows no time of it; give it an \"end\"")) {
        return false;
      }
    }
    if (j.contains("uid")) {
      if (!U32(j["uid"], where + ".uid", &r.uid)) return false;
    } else {
      // Taken before the layers are read, so an outer composition gets its number ahead of those
      // nested in it.
      r.uid = NextUid();
    }
    for (size_t i = 0; i < layers.size(); i++) {
      VaeLayer layer;
      std::string at = where + ".layers[" + std::to_string(i) + "]";
      // r.end is settled by now, whether given, found from the layers or derived from the holder,
      // and becomes the default end of each layer.
      if (!Layer(layers[i], at, r.end, &layer)) return false;
      CheckSpan(at, layer.record, r);
      out->layers.push_back(std::move(layer));
    }
    return true;
  }

  // A layer is only drawn inside its composition's span.
  void CheckSpan(const std::string& where, const VaeLayerRecord& layer, const VaeCompositionRecord& c) {
    // The checks only warn and do not stop the reading. Spans that merely touch count as outside:
    // a layer [0, 2] in a composition [2, 5] is never shown.
    std::string span = "[" + FloatText(layer.start) + ", " + FloatText(layer.end) + "]";
    std::string of = "the composition's [" + FloatText(c.start) + ", " + FloatText(c.end) + "]";
    // Written as a negation so that a span of no length, or one with a NaN in it, also counts as
    // empty.
    if (!(layer.end > layer.start)) {
      Warn(where, "its span " + span + " ends before it starts; it is never shown");
    } else if (layer.end <= c.start || layer.start >= c.end) {
      Warn(where, "its span " + span + " lies outside " + of + "; it is never shown");
    } else if (layer.start < c.start || layer.end > c.end) {
      Warn(where, "its span " + span + " reaches outside " + of + "; the part outside is never shown");
    }
  }

  // Nested compositions are told apart by uid in the player's render cache, so the uids that
  // are not given are chosen unlike every uid that is.
  void CollectUids(const Json& j) {
    // Walks every object and array below j, so nested compositions are found at any depth without
    // knowing the layout. It must finish before the first NextUid, or a generated uid could equal
    // one given further down.
    if (j.is_object()) {
      if (j.contains("uid") && (j["uid"].is_number_integer() || j["uid"].is_number_unsigned())) {
        // Cast the way U32 does it, so a uid of -1 is reserved as 0xFFFFFFFF, the value that will
        // be stored.
        usedUids_.insert(static_cast<uint32_t>(j["uid"].get<int64_t>()));
      }
      for (auto it = j.begin(); it != j.end(); ++it) CollectUids(it.value());
    } else if (j.is_array()) {
      for (const Json& value : j) CollectUids(value);
    }
  }
  uint32_t NextUid() {
    while (usedUids_.count(nextUid_)) nextUid_++;
    // With 1 and 3 given, the calls return 2, 4 and 5.
    usedUids_.insert(nextUid_);
    return nextUid_++;
  }

 private:
  std::string* error_;
  std::vector<std::string>* warnings_;
  VaeJsonOptions options_;
  // Ordered, so the message about an unknown id lists the known ones in ascending order.
  std::set<int32_t> footageIds_;
  std::set<uint32_t> usedUids_;
  uint32_t nextUid_ = 1;
};

// Such a stream carries nothing the reader cannot restore from the index alone, so it may be left
// out or written as null.
bool IsGap(const VaeStream& s, int32_t natural) { return s.keys.empty() && s.valuesPerKey == natural; }

// The counterpart of Parser::Stream: it picks the shortest form that reads back to the same keys
// and the same count.
Json StreamJson(const VaeStream& s, int32_t natural) {
  int32_t k = s.KeyCount();
  if (k == 0) {
    if (s.valuesPerKey == natural) return nullptr;
    // Without keys there is nothing to infer the count from, so a count that is not the natural
    // one has to be written out.
    return Json{{"fpk", s.valuesPerKey}, {"keys", Json::array()}};
  }
  size_t per = static_cast<size_t>(s.valuesPerKey) + 1;
  // A time of -0.0 has a bit set and is written as a full key, since the short form always reads
  // back as 0.0. A key without values needs the full form too: an empty array would read as no
  // keys at all.
  if (k == 1 && Bits(s.keys[0]) == 0 && s.valuesPerKey >= 1) {
    if (s.valuesPerKey == 1) return FloatJson(s.keys[1]);
    Json values = Json::array();
    for (size_t i = 1; i < per; i++) values.push_back(FloatJson(s.keys[i]));
    return values;
  }
  Json keys = Json::array();
  for (int32_t key = 0; key < k; key++) {
    Json one = Json::array();
    // Keys lie end to end, so with two values per key, key 1 starts at index 3.
    for (size_t i = 0; i < per; i++) one.push_back(FloatJson(s.keys[static_cast<size_t>(key) * per + i]));
    keys.push_back(one);
  }
  return keys;
}

Json StreamsJson(const std::vector<VaeStream>& streams, int32_t effectId) {
  int32_t n = static_cast<int32_t>(streams.size());
  // In the object form the number of streams follows from the highest index present, so a gap at
  // the end would vanish. The array form keeps it as null. Gaps before a written stream need no
  // such care, as the reader fills them in.
  if (n > 0 && IsGap(streams.back(), NaturalValues(effectId, n - 1))) {
    Json list = Json::array();
    for (int32_t i = 0; i < n; i++) list.push_back(StreamJson(streams[i], NaturalValues(effectId, i)));
    return list;
  }
  ParamNames names = StreamNames(effectId);
  Json object = Json::object();
  for (int32_t i = 0; i < n; i++) {
    if (IsGap(streams[i], NaturalValues(effectId, i))) continue;
    // Streams past the known names use their index as key, so the seventh stream of a layer is
    // "6".
    std::string key = i < names.count ? names.names[i] : std::to_string(i);
    object[key] = StreamJson(streams[i], NaturalValues(effectId, i));
  }
  return object;
}

template <size_t N>
Json NamedJson(const Name (&table)[N], int32_t value) {
  if (const char* name = NameOf(table, value)) return name;
  return value;
}

// Leaving out zeros keeps the text short, and works only while an absent field starts as zero in
// the reader.
void PutIfSet(Json& j, const char* key, uint32_t v) {
  if (v) j[key] = v;
}

// Start, end, fps, uid and the main layer fields are written even when they look like defaults.
// The reader derives some of them from their surroundings, such as an end from the layers or a uid
// from those in use, and could arrive at other values.
Json CompositionJson(const VaeComposition& c) {
  Json j = Json::object();
  const VaeCompositionRecord& r = c.record;
  j["start"] = FloatJson(r.start);
  j["end"] = FloatJson(r.end);
  j["fps"] = r.framesPerSecond;
  j["uid"] = r.uid;
  PutIfSet(j, "reserved0", r.reserved0);
  PutIfSet(j, "reserved4", r.reserved4);
  PutIfSet(j, "reserved12", r.reserved12);
  PutIfSet(j, "reserved16", r.reserved16);
  Json layers = Json::array();
  for (const VaeLayer& layer : c.layers) {
    const VaeLayerRecord& l = layer.record;
    Json o = Json::object();
    o["type"] = NamedJson(kTypeNames, l.type);
    o["start"] = FloatJson(l.start);
    o["end"] = FloatJson(l.end);
    if (l.type == kLayerSolid) {
      uint8_t c4[4];
      // Copies the bytes in memory order, the reverse of Parser::Color, so the red byte comes
      // first on any machine.
      memcpy(c4, &l.source, 4);
      o["color"] = Json::array({c4[0], c4[1], c4[2], c4[3]});
    } else if (l.type == kLayerFootage) {
      // Printed signed to match the preload ids, which are int32_t; U32 takes the negative form
      // back to the same bits.
      o["footage"] = static_cast<int32_t>(l.source);
    } else if (l.source) {
      o["source"] = l.source;
    }
    o["blend"] = NamedJson(kBlendNames, l.blendMode);
    o["width"] = FloatJson(l.width);
    o["height"] = FloatJson(l.height);
    o["time_offset"] = FloatJson(l.timeOffset);
    o["time_stretch"] = FloatJson(l.timeStretch);
    o["source_offset"] = FloatJson(l.sourceOffset);
    // Tested by bits, so an extra of -0.0 is still written.
    if (Bits(l.extra)) o["extra"] = FloatJson(l.extra);
    PutIfSet(o, "reserved20", l.reserved20);
    PutIfSet(o, "reserved32", l.reserved32);
    if (!layer.streams.empty()) o["streams"] = StreamsJson(layer.streams, -1);
    if (!layer.effects.empty()) {
      Json effects = Json::array();
      for (const VaeEffect& e : layer.effects) {
        Json eo = Json::object();
        eo["kind"] = NamedJson(kEffectNames, e.record.effectId);
        if (!e.streams.empty()) eo["streams"] = StreamsJson(e.streams, e.record.effectId);
        effects.push_back(eo);
      }
      o["effects"] = effects;
    }
    if (layer.nested) o["composition"] = CompositionJson(*layer.nested);
    layers.push_back(o);
  }
  j["layers"] = layers;
  return j;
}

}  // namespace

// A negative effectId means a layer. Indices outside the table count as one value, and of the
// effect streams only the twirl's centre, index 2, has two.
int32_t NaturalValues(int32_t effectId, int32_t index) {
  if (effectId < 0) return index >= 0 && index < 6 ? kLayerValues[index] : 1;
  return effectId == kEffectTwirl && index == 2 ? 2 : 1;
}

// Resets the document first, so a failure leaves it partly filled and not as it was. The preload
// list is read before the composition whatever their order in the JSON, because footage layers are
// checked against its ids.
bool DocumentFromJson(const Json& j, VaeDocument* document, std::string* error, std::vector<std::string>* warnings,
                      const VaeJsonOptions& options) {
  *document = VaeDocument();
  Parser p(error, warnings, options);
  if (!p.Fields(j, "file", {"version", "flags", "defparams", "parammode", "root_id", "preload", "composition"})) return false;
  VaeFileHeader& h = document->header;
  if (!p.OptI32(j, "version", "file", &h.version) || !p.OptU32(j, "flags", "file", &h.flags) ||
      !p.OptI32(j, "defparams", "file", &h.defaultParams) || !p.OptU32(j, "parammode", "file", &h.paramMode) ||
      !p.OptU32(j, "root_id", "file", &document->rootId)) {
    return false;
  }
  if (j.contains("preload")) {
    const Json& list = j["preload"];
    if (!list.is_array()) return p.Fail("preload", "an array is needed");
    for (size_t i = 0; i < list.size(); i++) {
      std::string at = "preload[" + std::to_string(i) + "]";
      VaePreload item;
      if (!p.Fields(list[i], at, {"id", "file", "file_bytes", "width", "height", "option"})) return false;
      // Ids default to the position counted from 1, so the third item is 3 unless it gives its
      // own.
      item.record.footageId = static_cast<int32_t>(i) + 1;
      if (!p.OptI32(list[i], "id", at, &item.record.footageId) || !p.OptFloat(list[i], "width", at, &item.record.width) ||
          !p.OptFloat(list[i], "height", at, &item.record.height) || !p.OptI32(list[i], "option", at, &item.record.option)) {
        return false;
      }
      // When both are present, file_bytes wins over file.
      if (list[i].contains("file_bytes")) {
        const Json& bytes = list[i]["file_bytes"];
        if (!bytes.is_string() || !Latin1AsBytes(bytes.get<std::string>(), &item.file)) {
          return p.Fail(at + ".file_bytes", "a string of characters U+0000 to U+00FF, one per byte, is needed");
        }
      } else if (list[i].contains("file") && list[i]["file"].is_string()) {
        item.file = list[i]["file"].get<std::string>();
      } else {
        return p.Fail(at, "\"file\" is needed");
      }
      // Counts the stored bytes, not characters: an e with an acute accent takes two bytes through
      // "file" but one through "file_bytes".
      if (item.file.size() >= static_cast<size_t>(kVaeMaxName)) return p.Fail(at + ".file", "longer than 259 bytes");
      p.AddFootageId(item.record.footageId);
      document->preload.push_back(std::move(item));
    }
  }
  if (j.contains("composition")) {
    // Gathers the uids of the whole tree up front, since the root may draw one before the nested
    // compositions are read.
    p.CollectUids(j["composition"]);
    document->composition = std::make_unique<VaeComposition>();
    if (!p.Composition(j["composition"], "composition", nullptr, document->composition.get())) return false;
  }
  return true;
}

Json DocumentToJson(const VaeDocument& document) {
  Json j = Json::object();
  j["version"] = document.header.version;
  PutIfSet(j, "flags", document.header.flags);
  if (document.header.defaultParams) j["defparams"] = document.header.defaultParams;
  PutIfSet(j, "parammode", document.header.paramMode);
  PutIfSet(j, "root_id", document.rootId);
  Json preload = Json::array();
  for (const VaePreload& item : document.preload) {
    Json o = Json::object();
    o["id"] = item.record.footageId;
    // The JSON library throws when it dumps a string that is not UTF-8, so other names have to
    // take the file_bytes form.
    if (IsUtf8(item.file)) {
      o["file"] = item.file;
    } else {
      o["file_bytes"] = BytesAsLatin1(item.file);
    }
    o["width"] = FloatJson(item.record.width);
    o["height"] = FloatJson(item.record.height);
    if (item.record.option) o["option"] = item.record.option;
    preload.push_back(o);
  }
  if (!preload.empty()) j["preload"] = preload;
  if (document.composition) j["composition"] = CompositionJson(*document.composition);
  return j;
}

namespace {

// Single values are flat, objects are not, and an array is flat when no object lies in it at any
// depth. A list of keys such as [[0, 5], [2, 7]] therefore stays on one line.
bool IsFlat(const Json& j) {
  if (!j.is_array()) return !j.is_object();
  for (const Json& e : j) {
    if (e.is_object() || (e.is_array() && !IsFlat(e))) return false;
  }
  return true;
}

// Objects one field a line; arrays of numbers (keys, colours, lists of keys) on one line.
void Format(const Json& j, int indent, std::string* out) {
  if (IsFlat(j)) {
    *out += j.dump();
    return;
  }
  bool object = j.is_object();
  *out += object ? "{\n" : "[\n";
  std::string pad(static_cast<size_t>(indent) + 2, ' ');
  // Counted beside the iterator to know the last element, which must not be followed by a comma.
  size_t i = 0;
  for (auto it = j.begin(); it != j.end(); ++it, ++i) {
    *out += pad;
    // The key goes through dump to be quoted and escaped like any other string.
    if (object) *out += Json(it.key()).dump() + ": ";
    Format(it.value(), indent + 2, out);
    *out += i + 1 < j.size() ? ",\n" : "\n";
  }
  *out += std::string(static_cast<size_t>(indent), ' ') + (object ? "}" : "]");
}

}  // namespace

std::string FormatVaeJson(const Json& json) {
  std::string out;
  Format(json, 0, &out);
  return out + "\n";
}

namespace {

// Hears only the parser's complaint: where the text stops being JSON and why.
class SyntaxError : public nlohmann::json_sax<Json> {
 public:
  // The handlers return true to keep the parser running until it reaches the error; the values
  // themselves are ignored.
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    // The library's text reads "[json.exception.parse_error.101] parse error at line 3,
    // column 5: syntax error while ...": keep it from the line on.
    message = e.what();
    size_t at = message.find("line ");
    if (at != std::string::npos) message = message.substr(at);
    return false;
  }
  // Stays in place if parse_error is never called.
  std::string message = "not valid JSON";
};

}  // namespace

bool ParseVaeJson(const std::string& text, VaeDocument* document, std::string* error, std::vector<std::string>* warnings,
                  const VaeJsonOptions& options) {
  // With exceptions turned off a bad text gives a discarded value and no reason. The text is then
  // parsed a second time through SyntaxError, a cost paid only on failure. In that case document
  // is left untouched.
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    SyntaxError syntax;
    Json::sax_parse(text, &syntax);
    *error = syntax.message;
    return false;
  }
  return DocumentFromJson(j, document, error, warnings, options);
}

bool CompileVaeJson(const std::string& text, std::vector<uint8_t>* bytes, std::string* error, std::vector<std::string>* warnings,
                    const VaeJsonOptions& options) {
  VaeDocument document;
  // WriteVae runs only if the parsing succeeded, so error holds the message of the step that
  // failed.
  return ParseVaeJson(text, &document, error, warnings, options) && WriteVae(document, bytes, error);
}
