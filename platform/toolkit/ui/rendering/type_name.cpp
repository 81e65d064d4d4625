#include "platform/toolkit/ui/rendering/type_name.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace korvel::toolkit::ui {

namespace {

// Drops "a::b::" prefixes from every qualified name in the text, so "ns::Foo<ns::Bar>"
// reads "Foo<Bar>".
std::string stripNamespaces(const std::string& name) {
  std::string out;
  std::string word;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == ':' && i + 1 < name.size() && name[i + 1] == ':') {
      word.clear();
      ++i;
      continue;
    }
    const bool identifier = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (identifier) {
      word += c;
    } else {
      out += word;
      word.clear();
      out += c;
    }
  }
  return out + word;
}

}  // namespace

std::string shortTypeName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   std::free);
  const std::string full = status == 0 && demangled ? demangled.get() : type.name();
  std::string name = full;
  for (const std::string anonymous = "(anonymous namespace)::";;) {
    const auto at = name.find(anonymous);
    if (at == std::string::npos) break;
    name.erase(at, anonymous.size());
  }
  return stripNamespaces(name);
}

}  // namespace korvel::toolkit::ui
