#include "native/draxo/capi/c_text.h"

#include <cstdlib>
#include <cstring>

namespace korvel::core::capi {

std::string inputText(const char* s, std::size_t bound) {
  if (s == nullptr) return {};
  return std::string(s, ::strnlen(s, bound + 1));
}

char* outputText(std::string_view text) {
  auto* out = static_cast<char*>(std::malloc(text.size() + 1));
  // A reply is never null, and no reply can be made without memory.
  if (out == nullptr) std::abort();
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
  return out;
}

}  // namespace korvel::core::capi
