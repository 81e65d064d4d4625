#pragma once

// NopayHttpClient: the test drive's own HTTP transport. A request to a host that has a door
// pin goes over the pinned client (no trusted roots: only a certificate whose public key
// hashes to the pin is accepted; never without TLS), every other request over the plain client (the system's
// trust store and the mirror pins). Both sit behind the reconnect hold. Every status is a
// reply; every failure without a reply is a NopayTransportException of one of six kinds.
//
//   auto transport = NopayHttpClient::create(pins);        // production wiring
//   NopayHttpResponse r = co_await transport->send(request);
//
// Each request first waits at the reconnect-hold gate (not counted in its time-out), then
// runs with its time-out as the send and the receive time-out, the whole exchange bounded
// by the same time-out (on the executor's clock). Runs on the app's event loop.

#include <functional>
#include <memory>
#include <string>

#include "app/features/nopay/api/transport/nopay_door_pin_lookup.h"
#include "app/features/nopay/api/transport/nopay_http_request.h"
#include "app/features/nopay/api/transport/nopay_http_response.h"
#include "app/features/nopay/api/transport/nopay_transport_exception.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/http/http_client.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

class NopayHttpClient {
 public:
  static constexpr time::Duration kConnectTimeout = std::chrono::seconds(10);

  // Waits until a request to the URI may be sent.
  using Gate = std::function<toolkit::async::Future<void>(const std::string& uri)>;

  // The two clients' transports are used as given (tests hand in loopback or fake ones);
  // their options are set to the transport's: connect time-out, no redirects, every status
  // a reply, the body as text. An empty gate waits for nothing.
  NopayHttpClient(NopayDoorPinLookup pins, toolkit::http::HttpClient plain, toolkit::http::HttpClient pinned,
                  Gate gate);

  // Production wiring on the current executor: the plain client set up by the API
  // endpoint's mirror configuration, the pinned client a transport of the process-wide kind
  // behind the reconnect hold, the reconnect hold's gate.
  static std::shared_ptr<NopayHttpClient> create(NopayDoorPinLookup pins);

  toolkit::async::Future<NopayHttpResponse> send(NopayHttpRequest request) const;

  // The pin of a host in the form the pinned connection checks ("sha256//" + 44 base64
  // characters); a pin that is not the base64 of 32 bytes gives a value no key matches.
  static std::string pinnedKeyOption(const std::string& pin);
  // The kind of an HTTP client failure, for a host with (hasPin) or without a door pin.
  static NopayTransportException classify(const toolkit::http::HttpException& failure, bool hasPin);

  const toolkit::http::HttpClient& plainClient() const { return _plain; }
  const toolkit::http::HttpClient& pinnedClient() const { return _pinned; }

 private:
  static toolkit::async::Task<NopayHttpResponse> sendTask(NopayDoorPinLookup pins, toolkit::http::HttpClient plain,
                                                          toolkit::http::HttpClient pinned, Gate gate,
                                                          NopayHttpRequest request);

  NopayDoorPinLookup _pins;
  toolkit::http::HttpClient _plain;
  toolkit::http::HttpClient _pinned;
  Gate _gate;
};

}  // namespace korvel::app
