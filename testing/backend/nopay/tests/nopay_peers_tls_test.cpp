// The test drive's outside peers over real TLS: the DNS-over-HTTPS resolver's answers for
// the door record, and a door that forwards the API under its own self-signed key, whose
// pin the start answer hands out.

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/crypto/base64.h"
#include "lib/crypto/sha256.h"
#include "platform/toolkit/http/http_exception.h"
#include "testing/backend/nopay/nopay_backend.h"
#include "testing/backend/nopay/nopay_doh_server.h"
#include "testing/backend/nopay/nopay_door_server.h"
#include "testing/backend/tests/backend_api_tls_test.h"

namespace korvel::testing::backend {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;

// The .test names have no public DNS records; clientFor maps them to the peer's address, while
// URLs and certificate checks keep the name.
const std::string kResolverHost = "dns.resolver.test";
const std::string kRecord = "_doors.korvel-mirror.test";
const std::string kDoorHost = "door-a.korvel-mirror.test";

// The pin of a PEM certificate, from its public key as OpenSSL encodes a SubjectPublicKeyInfo.
std::string spkiPinOf(const std::string& pem) {
  // The memory BIO reads pem in place without copying it, so pem has to outlive it. The deleters
  // release both objects on each return path.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  std::unique_ptr<X509, decltype(&X509_free)> cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), X509_free);
  // An unreadable certificate gives an empty pin, which makes the comparison in the test fail
  // instead of crashing here.
  if (!cert) return "";
  // der starts as null so that i2d_PUBKEY allocates the buffer itself; it then belongs to this
  // function and goes back through OPENSSL_free.
  unsigned char* der = nullptr;
  // The get0 call lends the certificate's own key, so it must not be freed here.
  const int length = i2d_PUBKEY(X509_get0_pubkey(cert.get()), &der);
  if (length <= 0) return "";
  const auto digest = crypto::sha256(crypto::ByteView(der, static_cast<std::size_t>(length)));
  OPENSSL_free(der);
  // The base64 is taken over the raw digest bytes, not over their hex text.
  return crypto::base64Encode(crypto::ByteView(digest.data(), digest.size()));
}

class NopayPeersTest : public BackendApiTlsTest {
 protected:
  // A client of its own that trusts `pem` alone and reaches `host`:443 at the peer's port.
  http::HttpClient clientFor(const std::string& pem, const std::string& host, int port) {
    auto trust = std::make_shared<http::SecurityContext>(false);
    trust->addTrustedCertificatesPem(pem);
    http::CurlAdapterSettings s;
    s.security = trust;
    // This is curl's connect-to form, host:port:address:port. Only the connection is redirected;
    // the certificate is still checked against the host in the URL.
    s.connectTo = {host + ":443:" + address + ":" + std::to_string(port)};
    http::HttpClient c(http::BaseOptions{.connectTimeout = 10s, .receiveTimeout = 30s});
    c.setAdapter(std::make_shared<http::CurlHttpAdapter>(executor, std::move(s)));
    return c;
  }
  http::Response fetch(http::HttpClient& c, const std::string& method, const std::string& url,
                       http::RequestBody body = {}, http::Options options = {}) {
    options.method = method;
    // Every status counts as an answer, so a 404 or 503 reaches the test as a response instead of
    // an exception.
    options.validateStatus = [](int) { return true; };
    auto f = c.request(url, std::move(body), std::move(options));
    EXPECT_TRUE(pump(f));
    if (!f.isReady() || f.hasError()) {
      // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
      // and an empty response goes back to the caller.
      ADD_FAILURE() << (f.isReady() ? toolkit::async::describe(f.error()) : "no answer");
      return {};
    }
    return f.value();
  }
};

TEST_F(NopayPeersTest, TheResolverAnswersTheDoorRecordAsAJsonResolverDoes) {
  CertificateRequest request;
  // The API server's test CA signs the resolver's certificate, so the client below needs to trust
  // that CA alone.
  request.dnsNames = {kResolverHost};
  std::unique_ptr<NopayDohServer> doh;
  try {
    // Port 0 lets the system choose a free port, which is read back through doh->port().
    doh = std::make_unique<NopayDohServer>(NopayDohServer::Settings{
        .bindAddress = address, .port = std::stoi(peerSetting("KORVEL_TEST_DOH_PORT", "0")),
        .certificate = server->issueCertificate(request)});
  } catch (const std::exception& e) {
    // A setting that is no number also ends up here, because std::stoi throws a std::exception
    // too.
    KORVEL_PEER_UNAVAILABLE(std::string("DNS-over-HTTPS resolver: ") + e.what());
  }
  // Two TXT records: the first joins two hosts in one string, the second holds a single host. That
  // is why two answers are expected below, not three.
  doh->setTxt(kRecord, {{NopayDohServer::doorTxt({"door-a.korvel-mirror.test", "door-b.korvel-backup.test"})},
                        {"door-c.korvel-mirror.test"}});
  http::HttpClient c = clientFor(server->caCertificatePem(), kResolverHost, doh->port());
  auto ask = [&](const std::string& path, const std::string& name, const std::string& type) {
    http::Options options;
    options.headers.set("Accept", "application/dns-json");
    return fetch(c, "GET", "https://" + kResolverHost + path + "?name=" + name + "&type=" + type, {},
                 std::move(options));
  };

  for (const char* path : {"/resolve", "/dns-query"}) {
    SCOPED_TRACE(path);
    // The question has capitals and a trailing dot. DNS names compare without regard to case, so
    // it must still find the record.
    const http::Response r = ask(path, "_DOORS.korvel-mirror.test.", "TXT");
    ASSERT_EQ(r.statusCode, 200) << r.body;
    EXPECT_EQ(r.data.value("Status", -1), 0);
    const json::Json& answers = r.data["Answer"];
    ASSERT_EQ(answers.size(), 2u) << r.body;
    // 16 is the DNS type number of TXT, whose data arrives inside quotes.
    EXPECT_EQ(answers[0].value("type", 0), 16);
    EXPECT_EQ(answers[0].value("name", ""), kRecord + ".");
    EXPECT_EQ(answers[0].value("data", ""), "\"door-a.korvel-mirror.test, door-b.korvel-backup.test\"");
    EXPECT_EQ(answers[1].value("data", ""), "\"door-c.korvel-mirror.test\"");
  }

  struct Case {
    const char* name;
    std::string record;
    std::string type;
    int httpStatus;
    int dnsStatus;  // -1: the body is no JSON
  };
  // Status 3 says the name does not exist. A name that exists without the asked type answers 0,
  // and in both cases there is no "Answer".
  const std::vector<Case> cases = {
      {"a name without records", "_doors.korvel-backup.test", "TXT", 200, 3},
      {"another type", kRecord, "A", 200, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const http::Response r = ask("/resolve", k.record, k.type);
    EXPECT_EQ(r.statusCode, k.httpStatus);
    EXPECT_EQ(r.data.value("Status", -1), k.dnsStatus);
    EXPECT_FALSE(r.data.contains("Answer"));
  }
  // A forced DNS status still comes in a JSON body, unlike the HTTP failure after it.
  doh->answerStatus(2);
  EXPECT_EQ(ask("/resolve", kRecord, "TXT").data.value("Status", -1), 2);
  doh->answerStatus(-1);
  doh->failWith(503);
  const http::Response failing = ask("/resolve", kRecord, "TXT");
  EXPECT_EQ(failing.statusCode, 503);
  EXPECT_FALSE(failing.decodedAsJson);
  // Two questions from the paths, two from the cases, one with the forced status and one answered
  // with 503 make six: failing answers are recorded too.
  EXPECT_EQ(doh->queries().size(), 6u);
  c.close(true);
}

TEST_F(NopayPeersTest, ADoorForwardsTheApiUnderItsOwnKeyWhosePinTheStartHandsOut) {
  std::unique_ptr<NopayDoorServer> door;
  std::unique_ptr<NopayDoorServer> other;
  try {
    // The door gets the API server as its upstream and the CA file for that leg; its clients see
    // the door's own certificate.
    NopayDoorServer::Settings s{.bindAddress = address,
                                .port = std::stoi(peerSetting("KORVEL_TEST_DOOR_PORT", "0")),
                                .upstreamAddress = address,
                                .upstreamPort = server->port(),
                                .upstreamCaPath = server->caCertificatePath()};
    door = std::make_unique<NopayDoorServer>(s);
    // A fixed port from the setting is already held by the first door, so the second takes a free
    // one.
    s.port = 0;
    other = std::make_unique<NopayDoorServer>(s);
  } catch (const std::exception& e) {
    KORVEL_PEER_UNAVAILABLE(std::string("door: ") + e.what());
  }
  // The pin is computed a second time from the certificate, so the door's own calculation is not
  // compared with itself.
  EXPECT_EQ(door->pin(), spkiPinOf(door->certificatePem()));
  EXPECT_NE(door->pin(), other->pin()) << "every door has a key of its own";
  EXPECT_NE(door->pin(), spkiPinOf(server->mirrorCertificatePem()));

  NopaySettings settings = NopaySettings::defaults();
  // The 7 comes back as the door's id in the start answer, so the settings have to be in place
  // before the trial starts.
  settings.doors = {door->entry(kDoorHost, 7)};
  server->nopay().configure(settings);

  // This client trusts the door's certificate alone, so a successful call shows that the door
  // answered under its own key.
  http::HttpClient c = clientFor(door->certificatePem(), kDoorHost, door->port());
  const std::string base = "https://" + kDoorHost + "/__api/api";
  const http::Response health = fetch(c, "GET", base + "/health");
  EXPECT_EQ(health.statusCode, 200);
  EXPECT_EQ(health.data.value("status", ""), "success");

  const http::Response offer = fetch(c, "GET", base + "/nopay/offer?platform=windows&build=512");
  const json::Json started = fetch(c, "POST", base + "/nopay/start",
                                   json::Json{{"attempt_id", "att-1"},
                                              {"offer_id", offer.data["data"].value("offer_id", "")},
                                              {"platform", "windows"}})
                                 .data["data"];
  ASSERT_EQ(started["doors"].size(), 1u) << started.dump();
  EXPECT_EQ(started["doors"][0], (json::Json{{"id", 7}, {"host", kDoorHost}, {"ip", ""}, {"port", 443},
                                             {"base", base}, {"spki_sha256", door->pin()}}));

  // A trial call through the door carries its credentials to the API.
  http::Options options;
  // The header is the trial id, a colon and the secret, both taken from the start answer.
  options.headers.set("X-Nopay-Trial",
                      std::to_string(started.value("trial_id", 0)) + ":" + started.value("trial_secret", ""));
  const http::Response status = fetch(c, "GET", base + "/nopay/status", {}, std::move(options));
  EXPECT_EQ(status.statusCode, 200) << status.body;
  EXPECT_EQ(status.data["data"]["status"].value("state", ""), "started");

  // A path outside /__api gets a 404 from the door and is missing from the forwarded list below.
  const http::Response outside = fetch(c, "GET", "https://" + kDoorHost + "/api/health");
  EXPECT_EQ(outside.statusCode, 404);
  // The list holds method and path without the query, as the offer's entry shows.
  EXPECT_EQ(door->forwarded(), (std::vector<std::string>{"GET /__api/api/health", "GET /__api/api/nopay/offer",
                                                         "POST /__api/api/nopay/start", "GET /__api/api/nopay/status"}));
  EXPECT_EQ(server->requestCount("GET", "/health"), 1u);
  c.close(true);

  // A client that trusts only the other door's key does not get through to this one.
  http::HttpClient wrong = clientFor(other->certificatePem(), kDoorHost, door->port());
  // fetch would report a failed request as a test failure, so the call is made directly here.
  auto refused = wrong.get(base + "/health");
  ASSERT_TRUE(pump(refused));
  ASSERT_TRUE(refused.hasError());
  const http::HttpException* e = http::asHttpException(refused.error());
  ASSERT_NE(e, nullptr);
  // The kind tells a rejected certificate from a peer that could not be reached.
  EXPECT_EQ(e->kind(), http::FailureKind::badCertificate);
  wrong.close(true);
}

}  // namespace
}  // namespace korvel::testing::backend
