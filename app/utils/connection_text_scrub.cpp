#include "app/utils/connection_text_scrub.h"

#include <regex>

namespace korvel::app {

std::string scrubConnectionText(std::string_view text) {
  static const std::regex kEmail(R"([A-Za-z0-9._%+\-]+@[A-Za-z0-9.\-]+\.[A-Za-z]{2,})");
  static const std::regex kBearer(R"((\b[Bb]earer)\s+[A-Za-z0-9._~+/=\-]+)");
  static const std::regex kSecret(
      R"(\b(password|passwd|pwd|secret|token|api_key|apikey|access_token|refresh_token|private_key|seed)(\s*[=:]\s*)("[^"]*"|[^\s,;&"]+))",
      std::regex::icase);
  std::string out = std::regex_replace(std::string(text), kEmail, "<email>");
  out = std::regex_replace(out, kBearer, "$1 <redacted>");
  out = std::regex_replace(out, kSecret, "$1$2<redacted>");
  return out;
}

}  // namespace korvel::app
