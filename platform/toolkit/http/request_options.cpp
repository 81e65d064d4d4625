#include "platform/toolkit/http/request_options.h"

namespace korvel::toolkit::http {

bool defaultValidateStatus(int status) { return status >= 200 && status < 300; }

namespace {
bool hasScheme(const std::string& s) {
  const auto colon = s.find("://");
  if (colon == std::string::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = s[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
          c == '.')) {
      return false;
    }
  }
  return true;
}
}  // namespace

std::string RequestOptions::url() const {
  if (hasScheme(path) || baseUrl.empty()) return path;
  if (path.empty()) return baseUrl;
  const bool baseSlash = baseUrl.back() == '/';
  const bool pathSlash = path.front() == '/';
  if (baseSlash && pathSlash) return baseUrl + path.substr(1);
  if (!baseSlash && !pathSlash) return baseUrl + "/" + path;
  return baseUrl + path;
}

}  // namespace korvel::toolkit::http
