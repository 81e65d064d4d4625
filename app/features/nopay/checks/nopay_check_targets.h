#pragma once

// NopayCheckTargets: the sites the route checks probe through the tunnel, by role: three
// foreign targets (a connectivity check that answers 204 at "/generate_204", a CDN's
// captive-portal check, an encyclopedia's portal page), a video site, a social network, a
// messenger's web client, a speed-test download of 3,000,000 bytes, and one widely used
// national site per country for the local-direct check.
//
//   const NopayCheckTargets& t = NopayCheckTargets::instance();
//   std::optional<std::string> url = NopayCheckTargets::localDirectFor(t, "ru", std::nullopt);
//
// Every target is a setting: the checks take a NopayCheckTargets value, and tests hand in
// loopback addresses.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvel::app {

struct NopayCheckTargets {
  // In probe order; the first is the connectivity check.
  std::vector<std::string> foreign;
  std::string video;
  std::string social;
  std::string messenger;
  std::string speed;
  // Upper-case country code to URL.
  std::map<std::string, std::string> localDirect;

  // The "RU" entry of localDirect ("" when there is none).
  std::string russian() const;

  // The public sites, built on first use, never freed.
  static const NopayCheckTargets& instance();

  // KORVEL_NOPAY_CHECK_SITE, an https address with a host ("https://destination.test"), puts
  // one site in every role (a test world's own web server, the public sites being out of its
  // reach): its pages "/", "/whoami" and "/cdn-cgi/trace" as the foreign targets, "/" for
  // the others, no local-direct sites. None when it is unset or not such an address.
  static constexpr const char* kSiteVariable = "KORVEL_NOPAY_CHECK_SITE";
  static std::optional<NopayCheckTargets> fromEnvironment();

  // `checkUrl` (trimmed) when it is an https URL with a host; else the localDirect entry of
  // the upper-cased `countryCode`; else none.
  static std::optional<std::string> localDirectFor(const NopayCheckTargets& targets,
                                                   const std::optional<std::string>& countryCode,
                                                   const std::optional<std::string>& checkUrl);
  // With the public sites.
  static std::optional<std::string> localDirectFor(const std::optional<std::string>& countryCode,
                                                   const std::optional<std::string>& checkUrl) {
    return localDirectFor(instance(), countryCode, checkUrl);
  }
};

// Whether a probe of `url` passes with this status: a "/generate_204" target only with 204,
// any other with 2xx. A redirect or client error never passes, so that a captive portal or a
// block page that answers in place of the site cannot confirm a route.
bool nopayStatusAccepted(const std::string& url, int status);
// The failure code of a status that did not pass: "http_" with its hundreds digit and "xx".
std::string nopayStatusCode(int status);

}  // namespace korvel::app
