#include "platform/toolkit/http/http_overrides.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/async/tests/virtual_loop_fixture.h"
#include "platform/toolkit/http/curl_http_adapter.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::toolkit::http {
namespace {

// Hands out the fake's transports and answers a rule per URL; remembers what it was asked.
class RecordingOverrides final : public HttpOverrides {
 public:
  explicit RecordingOverrides(std::shared_ptr<FakeHttpAdapter> fake) : fake(std::move(fake)) {}

  std::shared_ptr<HttpClientAdapter> createAdapter(async::Executor&, const CurlAdapterSettings& settings) override {
    userAgents.push_back(settings.userAgent);
    return fake->transport();
  }
  std::string findProxy(const std::string& url, const Environment& environment) override {
    urls.push_back(url);
    auto marker = environment.find("KORVEL_OVERRIDES_TEST");
    sawEnvironment = marker != environment.end() && marker->second == "present";
    return rule;
  }

  std::shared_ptr<FakeHttpAdapter> fake;
  std::string rule = "DIRECT";
  std::vector<std::string> userAgents;
  std::vector<std::string> urls;
  bool sawEnvironment = false;
};

class HttpOverridesTest : public async::testing::VirtualLoopTest {
 protected:
  ~HttpOverridesTest() override { HttpOverrides::setCurrent(nullptr); }
};

TEST_F(HttpOverridesTest, TransportsComeFromTheInstalledOverridesElseFromLibcurl) {
  EXPECT_NE(std::dynamic_pointer_cast<CurlHttpAdapter>(createHttpAdapter(executor)), nullptr);

  auto overrides = std::make_shared<RecordingOverrides>(FakeHttpAdapter::create(executor));
  HttpOverrides::setCurrent(overrides);
  EXPECT_EQ(HttpOverrides::current(), overrides);
  const std::shared_ptr<HttpClientAdapter> made = createHttpAdapter(executor, CurlAdapterSettings{.userAgent = "ua/1"});
  EXPECT_NE(std::dynamic_pointer_cast<FakeTransport>(made), nullptr);
  EXPECT_EQ(overrides->userAgents, std::vector<std::string>{"ua/1"});

  HttpOverrides::setCurrent(nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<CurlHttpAdapter>(createHttpAdapter(executor)), nullptr);
}

TEST_F(HttpOverridesTest, TheBaseOverridesMakeLibcurlTransportsAndChooseNoProxy) {
  HttpOverrides base;
  EXPECT_NE(std::dynamic_pointer_cast<CurlHttpAdapter>(base.createAdapter(executor, {})), nullptr);
  EXPECT_EQ(base.findProxy("https://api.test/", {{"https_proxy", "http://10.0.0.1:3128"}}), "DIRECT");
}

TEST_F(HttpOverridesTest, TheProcessProxyIsTheOverridesRuleAskedWithTheEnvironment) {
  EXPECT_EQ(processProxyFor("https://api.test/x"), std::nullopt) << "no overrides: no proxy";

  auto overrides = std::make_shared<RecordingOverrides>(FakeHttpAdapter::create(executor));
  HttpOverrides::setCurrent(overrides);
  setenv("KORVEL_OVERRIDES_TEST", "present", 1);
  overrides->rule = "PROXY 127.0.0.1:3128";
  EXPECT_EQ(processProxyFor("https://api.test/x"), "http://127.0.0.1:3128");
  EXPECT_EQ(overrides->urls, std::vector<std::string>{"https://api.test/x"});
  EXPECT_TRUE(overrides->sawEnvironment);
  unsetenv("KORVEL_OVERRIDES_TEST");

  overrides->rule = "DIRECT";
  EXPECT_EQ(processProxyFor("https://api.test/x"), std::nullopt);
}

TEST(ProxyRule, TheFirstEntryNamingAProxyWins) {
  struct Case {
    const char* rule;
    std::optional<std::string> url;
  };
  const Case cases[] = {
      {"DIRECT", std::nullopt},
      {"", std::nullopt},
      {"PROXY 10.0.0.1:3128", "http://10.0.0.1:3128"},
      {"  proxy   h.test:8080  ", "http://h.test:8080"},
      {"PROXY a.test:1; PROXY b.test:2", "http://a.test:1"},
      {"DIRECT; PROXY b.test:2", "http://b.test:2"},
      {"PROXY ; PROXY b.test:2", "http://b.test:2"},
      {"PROXY a b:1", std::nullopt},
      {"PROXY http://a:1", std::nullopt},
      {"SOCKS a:1", std::nullopt},
      {"PROXYa:1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(proxyUrlFromRule(c.rule), c.url) << c.rule;
}

}  // namespace
}  // namespace korvel::toolkit::http
