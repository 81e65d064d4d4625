#include "app/features/nopay/api/transport/nopay_http_client.h"

#include <cstring>
#include <string_view>

#include "app/services/api_base/api_endpoint.h"
#include "app/services/connection/hold/reconnect_hold.h"
#include "app/services/connection/hold/reconnect_hold_adapter.h"
#include "lib/crypto/base64.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/http/http_overrides.h"
#include "platform/toolkit/http/pinned_public_key.h"
#include "platform/toolkit/http/security_context.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace http = toolkit::http;

namespace {

constexpr std::string_view kPinPrefix = "sha256//";
// A key hash no certificate has: what a pin that cannot be read turns into, so that a door
// whose pin is damaged is refused instead of trusted some other way.
constexpr std::string_view kUnmatchablePin = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";

void setTransportOptions(const http::HttpClient& client) {
  http::BaseOptions& o = client.options();
  o.connectTimeout = NopayHttpClient::kConnectTimeout;
  o.followRedirects = false;
  o.validateStatus = [](int) { return true; };
  o.responseType = http::ResponseType::plain;
  o.maxResponseBytes = NopayHttpResponse::kMaxBodyBytes;
}

bool containsAny(std::string_view text, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words) {
    if (text.find(w) != std::string_view::npos) return true;
  }
  return false;
}

// A socket error by its texts: the transport's message and the OS error's, in lower case.
NopayTransportKind socketKind(const http::TransportError& error) {
  std::string text = error.message;
  if (error.osError != 0) text += " " + std::string(std::strerror(error.osError));
  text = text::asciiLower(text);
  if (containsAny(text, {"failed host lookup", "nodename nor servname", "name or service not known",
                         "no address associated"})) {
    return NopayTransportKind::dns;
  }
  if (text.find("refused") != std::string::npos) return NopayTransportKind::refused;
  if (text.find("timed out") != std::string::npos) return NopayTransportKind::timeout;
  return NopayTransportKind::other;
}

}  // namespace

NopayHttpClient::NopayHttpClient(NopayDoorPinLookup pins, http::HttpClient plain, http::HttpClient pinned, Gate gate)
    : _pins(std::move(pins)), _plain(std::move(plain)), _pinned(std::move(pinned)), _gate(std::move(gate)) {
  setTransportOptions(_plain);
  setTransportOptions(_pinned);
}

std::shared_ptr<NopayHttpClient> NopayHttpClient::create(NopayDoorPinLookup pins) {
  http::HttpClient plain;
  ApiEndpoint::configureMirrorHttpClient(plain);

  // The pinned connections trust no root and accept no certificate by any other decision:
  // every request on them carries its host's pinned key, which alone decides.
  http::CurlAdapterSettings settings = ApiEndpoint::context().curl;
  settings.security = std::make_shared<http::SecurityContext>(false);
  settings.badCertificateCallback = [](const http::PeerCertificate&, const std::string&, int) { return false; };
  async::Executor& executor = async::detail::requireCurrentExecutor("NopayHttpClient::create");
  http::HttpClient pinned(http::BaseOptions{},
                          std::make_shared<ReconnectHoldAdapter>(http::createHttpAdapter(executor, std::move(settings))));

  Gate gate = [](const std::string& uri) { return ReconnectHold::gate(uri); };
  return std::make_shared<NopayHttpClient>(std::move(pins), std::move(plain), std::move(pinned), std::move(gate));
}

std::string NopayHttpClient::pinnedKeyOption(const std::string& pin) {
  std::string_view text = text::trim(pin);
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  const std::optional<crypto::Bytes> digest =
      crypto::base64Decode(text, crypto::Base64Alphabet::Standard, crypto::MissingPadding::Accept);
  if (!digest || digest->size() != 32) return std::string(kPinPrefix) + std::string(kUnmatchablePin);
  return std::string(kPinPrefix) + crypto::base64Encode(*digest);
}

NopayTransportException NopayHttpClient::classify(const http::HttpException& failure, bool hasPin) {
  const NopayTransportKind tlsKind = hasPin ? NopayTransportKind::pin : NopayTransportKind::tls;
  switch (failure.kind()) {
    case http::FailureKind::connectTimeout:
    case http::FailureKind::sendTimeout:
    case http::FailureKind::receiveTimeout:
      return NopayTransportException(NopayTransportKind::timeout);
    case http::FailureKind::badCertificate:
      return NopayTransportException(tlsKind);
    case http::FailureKind::cancelled:
      return NopayTransportException(NopayTransportKind::other, "cancel");
    case http::FailureKind::badStatus:
      return NopayTransportException(NopayTransportKind::other);
    case http::FailureKind::connectionError:
    case http::FailureKind::other:
      break;
  }
  const http::TransportError& inner = failure.transportError();
  switch (inner.cause) {
    case http::FailureCause::tlsHandshake:
      return NopayTransportException(tlsKind);
    case http::FailureCause::hostLookup:
      return NopayTransportException(NopayTransportKind::dns);
    case http::FailureCause::socket:
      return NopayTransportException(socketKind(inner));
    default:
      return NopayTransportException(NopayTransportKind::other);
  }
}

async::Future<NopayHttpResponse> NopayHttpClient::send(NopayHttpRequest request) const {
  return sendTask(_pins, _plain, _pinned, _gate, std::move(request)).future();
}

async::Task<NopayHttpResponse> NopayHttpClient::sendTask(NopayDoorPinLookup pins, http::HttpClient plain,
                                                         http::HttpClient pinned, Gate gate,
                                                         NopayHttpRequest request) {
  const std::string uri = request.uri();
  const std::string host = request.host();
  const std::optional<std::string> pin = pins && !host.empty() ? pins(host) : std::nullopt;
  const http::HttpClient& client = pin ? pinned : plain;
  // A pinned door is reached over TLS or not at all.
  if (pin && !text::startsWithIgnoringAsciiCase(uri, "https://")) throw NopayTransportException(NopayTransportKind::pin);

  if (gate) co_await gate(uri);

  http::Options options;
  options.method = request.method;
  http::RequestBody body;
  if (request.body) {
    options.headers.set("Content-Type", "application/json");
    body = *request.body;
  }
  for (const auto& [name, value] : request.headers) options.headers.set(name, value);
  options.sendTimeout = request.timeout;
  options.receiveTimeout = request.timeout;
  if (pin) http::setPinnedPublicKey(options.extra, pinnedKeyOption(*pin));

  async::CancelToken cancel;
  const async::Future<http::Response> call = client.request(uri, std::move(body), std::move(options), cancel);
  try {
    const http::Response response = co_await async::timeout(call, request.timeout);
    co_return NopayHttpResponse::from(response.statusCode, response.headers, response.body);
  } catch (const async::TimeoutException&) {
    cancel.cancel("nopay timeout");
    throw NopayTransportException(NopayTransportKind::timeout);
  } catch (const http::HttpException& failure) {
    throw classify(failure, pin.has_value());
  }
}

}  // namespace korvel::app
