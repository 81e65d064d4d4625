/*
 * Holds the probe addresses, picks the national site for a country, and judges the HTTP statuses
 * that the probes get back. A set of targets comes either from the built-in public sites or from
 * one site named in the environment, which then fills the foreign, video, social, messenger and
 * speed roles. The status functions are stateless and look only at their arguments.
 */
#include "app/features/nopay/checks/nopay_check_targets.h"

#include <cstdlib>

#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "lib/text/url.h"

namespace korvel::app {

namespace {

// The country keys must be upper case, because localDirectFor upper-cases the code before its
// lookup. The path of the first foreign address matters as well: nopayStatusAccepted recognises it
// and asks for 204.
NopayCheckTargets publicSites() {
  return NopayCheckTargets{
      .foreign = {"https://connectivitycheck.gstatic.com/generate_204", "https://cp.cloudflare.com/",
                  "https://www.wikipedia.org/"},
      .video = "https://www.youtube.com/",
      .social = "https://www.instagram.com/",
      .messenger = "https://web.telegram.org/k/",
      .speed = "https://speed.cloudflare.com/__down?bytes=3000000",
      .localDirect = {
          {"RU", "https://ya.ru/"},
          {"BY", "https://www.onliner.by/"},
          {"KZ", "https://tengrinews.kz/"},
          {"UZ", "https://kun.uz/"},
          {"KG", "https://24.kg/"},
          {"AM", "https://news.am/"},
          {"GE", "https://www.interpressnews.ge/"},
          {"AZ", "https://apa.az/"},
          {"UA", "https://www.pravda.com.ua/"},
          {"MD", "https://point.md/"},
          {"CY", "https://cyprus-mail.com/"},
          {"GR", "https://www.in.gr/"},
          {"DE", "https://www.tagesschau.de/"},
          {"GB", "https://www.bbc.co.uk/"},
          {"FR", "https://www.lemonde.fr/"},
          {"IT", "https://www.corriere.it/"},
          {"ES", "https://elpais.com/"},
          {"NL", "https://nos.nl/"},
          {"PL", "https://www.onet.pl/"},
          {"US", "https://www.nytimes.com/"},
          {"TR", "https://www.hurriyet.com.tr/"},
          {"AE", "https://www.khaleejtimes.com/"},
          {"IL", "https://www.ynet.co.il/"},
          {"IR", "https://www.irna.ir/"},
          {"IN", "https://www.ndtv.com/"},
          {"PK", "https://www.dawn.com/"},
          {"ID", "https://www.detik.com/"},
          {"BR", "https://g1.globo.com/"},
          {"CN", "https://www.baidu.com/"},
      }};
}

}  // namespace

std::string NopayCheckTargets::russian() const {
  auto it = localDirect.find("RU");
  return it == localDirect.end() ? std::string() : it->second;
}

const NopayCheckTargets& NopayCheckTargets::instance() {
  // The static is initialised once, even when several threads get here first. As the object is
  // never destroyed, references to it stay valid during program shutdown.
  static const auto* targets = new NopayCheckTargets(publicSites());
  return *targets;
}

std::optional<std::string> NopayCheckTargets::localDirectFor(const NopayCheckTargets& targets,
                                                             const std::optional<std::string>& countryCode,
                                                             const std::optional<std::string>& checkUrl) {
  // A usable checkUrl wins over the country. An unusable one, such as a plain http address, is no
  // error: the lookup goes on with the country code.
  if (checkUrl) {
    const std::string_view trimmed = text::trim(*checkUrl);
    const std::optional<text::Url> url = text::Url::parse(trimmed);
    if (url && url->schemeLower() == "https" && !url->host().empty()) return std::string(trimmed);
  }
  if (!countryCode) return std::nullopt;
  // "ru" finds "RU". The code is not trimmed, so " ru" finds nothing.
  auto it = targets.localDirect.find(text::asciiUpper(*countryCode));
  if (it == targets.localDirect.end()) return std::nullopt;
  return it->second;
}

std::optional<NopayCheckTargets> NopayCheckTargets::fromEnvironment() {
  const char* value = std::getenv(kSiteVariable);
  if (value == nullptr) return std::nullopt;
  std::string site(text::trim(value));
  while (!site.empty() && site.back() == '/') site.pop_back();
  const std::optional<text::Url> url = text::Url::parse(site);
  if (!url || url->schemeLower() != "https" || url->host().empty()) return std::nullopt;
  return NopayCheckTargets{.foreign = {site + "/", site + "/whoami", site + "/cdn-cgi/trace"},
                           .video = site + "/",
                           .social = site + "/",
                           .messenger = site + "/",
                           .speed = site + "/",
                           .localDirect = {}};
}

bool nopayStatusAccepted(const std::string& url, int status) {
  const std::optional<text::Url> parsed = text::Url::parse(url);
  // The path must match exactly. A 200 from such a target fails, since a page served in place of
  // the empty answer would carry that status.
  if (parsed && parsed->path() == "/generate_204") return status == 204;
  return status >= 200 && status < 300;
}

std::string nopayStatusCode(int status) {
  const int hundreds = status / 100;
  // 302 / 100 = 3 gives "http_3xx"; 0, 99 and negative values have no usable hundreds digit and
  // give "other".
  if (hundreds < 1 || hundreds > 9) return "other";
  return "http_" + std::to_string(hundreds) + "xx";
}

}  // namespace korvel::app
