// Streamed reads through the libcurl adapter over real TLS against the local test backend:
// the head before the body, the body in pieces as it trickles in, the bound on each wait for
// the next piece, a slow reader that holds the transfer without a receive time-out, the body
// bound, closing the client under a reader, and the adapter's decompression switch.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/toolkit/http/curl_http_adapter.h"
#include "platform/toolkit/http/http_client.h"
#include "platform/toolkit/http/http_exception.h"
#include "testing/backend/real_tls_test.h"

namespace korvel::toolkit::http {
namespace {

using namespace std::chrono_literals;
namespace backend = korvel::testing::backend;

class BodyStreamTest : public backend::RealTlsTest {
 protected:
  void SetUp() override {
    RealTlsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    security->addTrustedCertificatesPem(server->caCertificatePem());
    // Bodies as they come over the wire: the backend compresses for a client that asks.
    client.setAdapter(makeAdapter(false));
  }

  std::shared_ptr<CurlHttpAdapter> makeAdapter(bool decompress) {
    CurlAdapterSettings s;
    s.security = security;
    s.resolve = {kHost + ":" + std::to_string(server->port()) + ":" + address};
    s.decompress = decompress;
    return std::make_shared<CurlHttpAdapter>(executor, std::move(s));
  }

  std::string url(const std::string& path) const {
    return "https://" + kHost + ":" + std::to_string(server->port()) + path;
  }

  StreamedResponse headOf(const async::Future<StreamedResponse>& f) {
    EXPECT_TRUE(pump(f));
    if (f.hasError()) {
      ADD_FAILURE() << async::describe(f.error());
      return {};
    }
    return f.value();
  }

  // The next piece, or the failure's kind.
  std::optional<std::string> nextPiece(BodyStream& body, Duration wait, std::optional<FailureKind>* failure = nullptr) {
    async::Future<std::optional<std::string>> f = body.next(wait);
    EXPECT_TRUE(pump(f));
    if (f.hasError()) {
      const HttpException* e = asHttpException(f.error());
      if (failure != nullptr && e != nullptr) {
        *failure = e->kind();
      } else {
        ADD_FAILURE() << async::describe(f.error());
      }
      return std::nullopt;
    }
    return f.value();
  }

  // Reads to the end; answers the pieces joined and counts them.
  std::string readAll(BodyStream& body, int* pieces = nullptr) {
    std::string all;
    while (std::optional<std::string> piece = nextPiece(body, 5s)) {
      all += *piece;
      if (pieces != nullptr) ++*pieces;
    }
    return all;
  }

  const std::string kHost = "api.korvelvpn.test";
  std::shared_ptr<SecurityContext> security = std::make_shared<SecurityContext>(false);
  HttpClient client{BaseOptions{.connectTimeout = 10s, .receiveTimeout = 10s}};
};

TEST_F(BodyStreamTest, TheHeadComesFirstAndTheBodyInPiecesAsItTricklesIn) {
  const async::Future<Response> whole = client.get(url("/api/account/info"), Options{.responseType = ResponseType::plain});
  ASSERT_TRUE(pump(whole));
  const std::string expected = whole.value().body;

  server->setFault("GET", "/account/info", {.dripPieces = 4, .dripPause = 200ms});
  StreamedResponse r = headOf(client.stream(url("/api/account/info")));
  EXPECT_EQ(r.statusCode, 200);
  ASSERT_NE(r.body, nullptr);
  EXPECT_FALSE(r.body->ended()) << "the head is handed over before the body is in";
  int pieces = 0;
  EXPECT_EQ(readAll(*r.body, &pieces), expected);
  EXPECT_GE(pieces, 2);
  EXPECT_TRUE(r.body->ended());
  EXPECT_EQ(r.body->bytesRead(), expected.size());
}

TEST_F(BodyStreamTest, AWaitForTheNextPieceIsBoundedAndStopsTheTransfer) {
  server->setFault("GET", "/account/info", {.dripPieces = 2, .dripPause = 1500ms});
  StreamedResponse r = headOf(client.stream(url("/api/account/info")));
  ASSERT_NE(r.body, nullptr);
  std::optional<FailureKind> failure;
  while (nextPiece(*r.body, 300ms, &failure)) {
  }
  EXPECT_EQ(failure, FailureKind::receiveTimeout);
  // The stream stays failed: a later read does not wait for the rest.
  failure.reset();
  EXPECT_FALSE(nextPiece(*r.body, 5s, &failure));
  EXPECT_EQ(failure, FailureKind::receiveTimeout);
}

TEST_F(BodyStreamTest, ASlowReaderHoldsTheTransferWithoutAReceiveTimeOut) {
  // Three MiB of answer: more than the stream buffers, so the transfer pauses while the
  // reader waits longer than the receive time-out, and goes on when it reads again.
  server->setFault("GET", "/account/info", {.paddingBytes = 3u << 20});
  StreamedResponse r = headOf(client.stream(url("/api/account/info"), Options{.receiveTimeout = 200ms}));
  ASSERT_NE(r.body, nullptr);
  const std::size_t length = std::stoul(r.headers.value("content-length").value_or("0"));
  ASSERT_GT(length, std::size_t{3} << 20);
  std::string all = nextPiece(*r.body, 5s).value_or("");
  const auto idleUntil = std::chrono::steady_clock::now() + 600ms;
  pumpUntil([&] { return std::chrono::steady_clock::now() >= idleUntil; });
  all += readAll(*r.body);
  EXPECT_EQ(all.size(), length);
  EXPECT_TRUE(r.body->ended());
}

TEST_F(BodyStreamTest, TheBodyBoundHoldsForAStream) {
  server->setFault("GET", "/account/info", {.paddingBytes = 2u << 20});
  const async::Future<StreamedResponse> f = client.stream(url("/api/account/info"), Options{.maxResponseBytes = 1u << 20});
  ASSERT_TRUE(pump(f));
  ASSERT_TRUE(f.hasError());
  const HttpException* e = asHttpException(f.error());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->cause(), FailureCause::responseTooLarge);
}

TEST_F(BodyStreamTest, ClosingTheClientByForceFailsTheReaderAtOnce) {
  server->setFault("GET", "/account/info", {.dripPieces = 2, .dripPause = 3s});
  StreamedResponse r = headOf(client.stream(url("/api/account/info")));
  ASSERT_NE(r.body, nullptr);
  (void)nextPiece(*r.body, 5s);
  async::Future<std::optional<std::string>> waiting = r.body->next(20s);
  const auto started = std::chrono::steady_clock::now();
  client.close(true);
  ASSERT_TRUE(pump(waiting));
  EXPECT_NE(waiting.error(), nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
}

TEST_F(BodyStreamTest, AnAdapterWithoutDecompressionAsksForNoEncoding) {
  client.setAdapter(makeAdapter(true));
  async::Future<Response> decoding = client.get(url("/api/health"));
  ASSERT_TRUE(pump(decoding));
  client.setAdapter(makeAdapter(false));
  async::Future<Response> plain = client.get(url("/api/health"));
  ASSERT_TRUE(pump(plain));
  const auto seen = server->requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[0].header("accept-encoding"), "");
  EXPECT_EQ(seen[1].header("accept-encoding"), "");
}

}  // namespace
}  // namespace korvel::toolkit::http
