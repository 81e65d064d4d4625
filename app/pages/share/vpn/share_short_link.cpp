/*
 * Drops the scheme before measuring, so it takes no share of the 34 characters, and cuts between
 * code points, so no multi-byte UTF-8 sequence is split.
 */
#include "app/pages/share/vpn/share_short_link.h"

#include <vector>

#include "lib/text/utf8.h"

namespace korvel::app {

std::string withoutWebScheme(std::string_view link) {
  for (std::string_view scheme : {std::string_view("https://"), std::string_view("http://")}) {
    if (link.starts_with(scheme)) return std::string(link.substr(scheme.size()));
  }
  return std::string(link);
}

std::string shareShortLink(std::string_view link) {
  const std::string rest = withoutWebScheme(link);
  std::vector<char32_t> points;
  text::forEachCodePoint(rest, [&points](char32_t c) { points.push_back(c); });
  if (points.size() <= kShareShortLinkWhole) return rest;
  std::string out;
  for (std::size_t i = 0; i < kShareShortLinkHead; ++i) out += text::utf8FromCodePoint(points[i]);
  out += "\u2026";
  // Of 40 characters, 0 to 21 and 34 to 39 remain, 29 with the ellipsis.
  for (std::size_t i = points.size() - kShareShortLinkTail; i < points.size(); ++i) out += text::utf8FromCodePoint(points[i]);
  return out;
}

}  // namespace korvel::app
