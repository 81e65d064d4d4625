/*
 * Recognises a buy-more link by parsing the trimmed text and comparing scheme and host in lower
 * case; unparsable text is refused.
 */
#include "app/pages/announcements/actions/buy_more_link.h"

#include "lib/text/trim.h"
#include "lib/text/url.h"

namespace korvel::app {

bool isBuyMoreLink(std::optional<std::string_view> link) {
  if (!link) return false;
  const std::optional<text::Url> url = text::Url::parse(text::trim(*link));
  return url && url->schemeLower() == "korvelvpn" && url->hostLower() == "buy";
}

}  // namespace korvel::app
