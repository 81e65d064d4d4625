#include "platform/toolkit/http/request_options.h"

#include "lib/text/url.h"

namespace korvel::toolkit::http {

bool defaultValidateStatus(int status) { return status >= 200 && status < 300; }

namespace {
// An absolute URL with an authority ("scheme://...") rather than a path below the base.
bool hasScheme(const std::string& s) {
  const std::string_view scheme = text::urlScheme(s);
  return !scheme.empty() && std::string_view(s).substr(scheme.size() + 1).starts_with("//");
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
