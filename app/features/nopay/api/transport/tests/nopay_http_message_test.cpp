/*
 * Checks the plain values the transport works with, using no client, executor or network. Requests
 * are turned into a URI and a host, raw replies into a NopayHttpResponse, and bases are compared
 * and printed. The reply tests build their objects through from(), so header joining, JSON reading
 * and the envelope checks are exercised together. Most cases sit in tables whose rows give an
 * input and the expected results.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/features/nopay/api/transport/nopay_base.h"
#include "app/features/nopay/api/transport/nopay_http_request.h"
#include "app/features/nopay/api/transport/nopay_http_response.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using Query = std::map<std::string, std::string>;

TEST(NopayHttpRequestTest, TheUriJoinsBaseAndPathAndTakesTheQuery) {
  struct Case {
    NopayHttpRequest request;
    std::string uri;
    std::string host;
  };
  // The host comes out in lower case and without port or brackets, so it can serve as a lookup
  // key, while the URI keeps the base's spelling. An empty query map counts as no query and leaves
  // the base's own in place. A base that is no URL gives an empty host and does not throw.
  const Case cases[] = {
      {{.base = "https://api.nopay.test/api", .path = "/health"}, "https://api.nopay.test/api/health",
       "api.nopay.test"},
      {{.base = "https://Door.Nopay.TEST:8443", .path = "/nopay/offer"}, "https://Door.Nopay.TEST:8443/nopay/offer",
       "door.nopay.test"},
      // The base's own query stays without a query of the request's, and goes with one.
      {{.base = "https://dns.nopay.test/resolve?ct=json", .path = ""}, "https://dns.nopay.test/resolve?ct=json",
       "dns.nopay.test"},
      {{.base = "https://dns.nopay.test/resolve?ct=json", .path = "", .query = Query{}},
       "https://dns.nopay.test/resolve?ct=json", "dns.nopay.test"},
      {{.base = "https://dns.nopay.test/resolve?ct=json", .path = "", .query = Query{{"name", "a b&c"}, {"type", "TXT"}}},
       "https://dns.nopay.test/resolve?name=a%20b%26c&type=TXT", "dns.nopay.test"},
      {{.base = "https://[::1]:9443/api", .path = "/health"}, "https://[::1]:9443/api/health", "::1"},
      {{.base = "not a url", .path = "/x"}, "not a url/x", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.request.uri(), c.uri) << c.request.base;
    EXPECT_EQ(c.request.host(), c.host) << c.request.base;
  }
}

TEST(NopayHttpResponseTest, RepliesAreDecodedWithTheirHeadersJoined) {
  toolkit::http::Headers headers;
  headers.add("X-Trace", "a");
  headers.add("x-trace", "b");
  headers.add("Content-Type", "application/json");
  const NopayHttpResponse json = NopayHttpResponse::from(200, headers, R"({"status":"success","data":{"a":1}})");
  // Two spellings of one name share an entry, with the values joined in the order they were added.
  EXPECT_EQ(json.headers.at("x-trace"), "a, b");
  EXPECT_EQ(json.headers.at("content-type"), "application/json");
  // Three headers were added under two distinct names.
  EXPECT_EQ(json.headers.size(), 2u);
  ASSERT_TRUE(json.envelopeData().has_value());
  EXPECT_EQ((*json.envelopeData())["a"], 1);

  const NopayHttpResponse text = NopayHttpResponse::from(502, {}, "<html>Bad gateway</html>");
  // A body that is not JSON is kept as a JSON string, so data is present although no envelope can
  // be read from it.
  ASSERT_TRUE(text.data.has_value());
  EXPECT_EQ(*text.data, json::Json("<html>Bad gateway</html>"));
  EXPECT_FALSE(text.envelopeData().has_value());

  // No body leaves data unset, which differs from a body that could not be read as JSON.
  EXPECT_FALSE(NopayHttpResponse::from(204, {}, "").data.has_value());
  // A page in another encoding stays text that can be written out.
  const NopayHttpResponse latin1 = NopayHttpResponse::from(503, {}, "Service indisponible \xe0 Paris");
  ASSERT_TRUE(latin1.data && latin1.data->is_string());
  // dump() throws on a string that is not valid UTF-8, so the lone byte \xe0 must have been
  // replaced on the way in.
  EXPECT_NO_THROW(latin1.data->dump());
  // A document the strict reader refuses (a key given twice) stays text, never half-read.
  const NopayHttpResponse twice = NopayHttpResponse::from(200, {}, R"({"status":"success","status":"x"})");
  EXPECT_TRUE(twice.data->is_string());
}

TEST(NopayHttpResponseTest, ASuccessEnvelopeNeedsA2xxStatusAndStatusSuccess) {
  struct Case {
    int status;
    const char* body;
    bool envelope;
    bool hasData;
  };
  // The rows at 199, 200, 299 and 300 mark the edges of the 2xx range. The two results are
  // separate: an array under "data" still makes a success envelope but yields no data, as only an
  // object is returned. A "status" that is not a string is refused before its value is read.
  const Case cases[] = {
      {200, R"({"status":"success","data":{"x":1}})", true, true},
      {299, R"({"status":"success"})", true, false},
      {204, R"({"status":"success"})", true, false},
      {200, R"({"status":"ok"})", false, false},
      {200, R"({"status":"success","data":[1]})", true, false},
      {300, R"({"status":"success"})", false, false},
      {199, R"({"status":"success"})", false, false},
      {200, R"("success")", false, false},
      {200, R"({"status":true})", false, false},
      {0, "", false, false},
  };
  for (const Case& c : cases) {
    // For the last row the empty body leaves data unset, so both checks have to cope with a reply
    // that has none.
    const NopayHttpResponse r = NopayHttpResponse::from(c.status, {}, c.body);
    EXPECT_EQ(r.isSuccessEnvelope(), c.envelope) << c.status << " " << c.body;
    EXPECT_EQ(r.envelopeData().has_value(), c.hasData) << c.status << " " << c.body;
  }
}

// The same URL reached another way is a different base, so both fields take part in the
// comparison.
TEST(NopayBaseTest, BasesCompareByViaAndUrl) {
  const NopayBase door{NopayVia::door, "https://door-a.nopay.test/api"};
  EXPECT_EQ(door.toString(), "NopayBase(door https://door-a.nopay.test/api)");
  EXPECT_EQ(door, (NopayBase{NopayVia::door, "https://door-a.nopay.test/api"}));
  EXPECT_NE(door, (NopayBase{NopayVia::mirror, "https://door-a.nopay.test/api"}));
}

}  // namespace
}  // namespace korvel::app
