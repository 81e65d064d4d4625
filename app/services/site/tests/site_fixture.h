#pragma once

// A world for website origin tests on virtual time: the domain configuration and the site
// endpoint on the test's executor, and manifest probes answered by a table of scripted
// replies (one fresh fake transport per probe, as each probe closes its own).

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/domain_config/domain_config.h"
#include "app/services/domain_config/tests/signed_envelope.h"
#include "app/services/site/site_endpoint.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::app::testing {

using namespace std::chrono_literals;

class SiteTest : public AppLoopTest {
 protected:
  SiteTest() {
    DomainConfigContext domains;
    domains.executor = &executor;
    domains.keys = testKeys();
    domains.fetch = [this](std::string) {
      toolkit::async::Completer<std::optional<std::string>> none(executor);
      none.complete(std::nullopt);
      return none.future();
    };
    domains.bases = [] { return std::vector<std::string>{}; };
    DomainConfig::setContext(std::move(domains));
    newSite();
  }
  ~SiteTest() override {
    SiteEndpoint::setContext({});
    DomainConfig::setContext({});
  }

  void newSite(SiteHostSettings hosts = {}) {
    SiteEndpointContext c;
    c.executor = &executor;
    c.hosts = std::move(hosts);
    c.makeProbeTransport = [this](toolkit::async::Executor& e) {
      auto fake = toolkit::http::FakeHttpAdapter::create(e);
      fake->setHandler([this](const toolkit::http::FakeRequest& r) {
        asked.push_back(r.url);
        auto it = replies.find(r.url);
        return it == replies.end() ? toolkit::http::FakeReply::text(404, "none").after(50ms) : it->second;
      });
      transports.push_back(fake);
      return fake;
    };
    SiteEndpoint::setContext(std::move(c));
  }

  static toolkit::http::FakeReply manifest(const std::string& shortName, const std::string& name) {
    json::Json body = json::Json::object();
    if (!shortName.empty()) body["short_name"] = shortName;
    if (!name.empty()) body["name"] = name;
    return toolkit::http::FakeReply::json(200, body).after(100ms);
  }
  void serveManifest(const std::string& origin) { replies[origin + "/site.webmanifest"] = manifest("Korvel", "KorvelVPN"); }

  // Adopts a domain configuration with these entries (through its verified cache).
  void adoptDomains(json::Json entries) {
    auto prefs = await(Preferences::getInstance());
    await(prefs->setString(std::string(DomainConfig::kPreferenceKey), envelopeOf(payloadOf(1, entries)).dump()));
    await(DomainConfig::restore());
    ASSERT_TRUE(DomainConfig::document());
  }

  std::optional<std::string> stored(std::string_view key) { return await(Preferences::getInstance())->getString(key); }
  void store(const std::string& key, const std::string& value) {
    await(await(Preferences::getInstance())->setString(key, value));
  }

  std::map<std::string, toolkit::http::FakeReply> replies;
  std::vector<std::string> asked;
  std::vector<std::shared_ptr<toolkit::http::FakeHttpAdapter>> transports;
};

inline const std::string kPrimarySite = "https://www.korvelvpn.test";
inline const std::string kMirrorSite = "https://korvel-mirror.test";
inline const std::string kAltWw = "https://ww.korvel-alt.test";
inline const std::string kAltBare = "https://korvel-alt.test";
inline const std::string kAltWww = "https://www.korvel-alt.test";

}  // namespace korvel::app::testing
