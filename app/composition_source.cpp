/*
 * Routes a path either straight to the composition's file loader or through an in-memory compile
 * whose bytes Load hands over, so a description needs a successful Compile before Load.
 */
#include "app/composition_source.h"

#include <strings.h>

#include "composition/composition.h"
#include "tools/vaec/description_file.h"

bool CompositionSource::IsDescription() const {
  return path_.size() > 5 && !strcasecmp(path_.c_str() + path_.size() - 5, ".json");
}

bool CompositionSource::Compile() {
  if (!IsDescription()) return true;
  std::vector<uint8_t> bytes;
  // Compiling into a local keeps the previous good bytes when an edited description fails.
  if (!CompileDescriptionFile(path_.c_str(), nullptr, &bytes)) return false;
  compiled_ = std::move(bytes);
  return true;
}

bool CompositionSource::Load(Composition& composition, bool sound) const {
  if (!IsDescription()) return composition.Load(path_.c_str(), sound);
  return composition.LoadBuffer(path_.c_str(), compiled_.data(), uint32_t(compiled_.size()), sound);
}
