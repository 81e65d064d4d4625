#include "app/services/local_stores/store_text.h"

#include <algorithm>

#include "lib/json/writer.h"

namespace korvel::app::local_stores {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::string trimmed(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string asciiUpper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; });
  return out;
}

std::string asciiLower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; });
  return out;
}

std::string compactText(const json::Json& value) {
  json::Result<std::string> text = json::writeCompact(value, json::Utf8Policy::ReplaceInvalid);
  return text ? std::move(text).value() : std::string();
}

std::string textForm(const json::Json& value) {
  if (value.is_null()) return {};
  if (value.is_string()) return value.get<std::string>();
  return compactText(value);
}

}  // namespace korvel::app::local_stores
