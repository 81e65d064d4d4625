#pragma once

// NopaySwitchSender: sends one route switch to the backend the way a running test drive
// must. A refusal that asks to switch later notes the wait (so that further exit switches
// are refused locally until it is over); a time-out or network failure stops the test
// drive's tunnel, whose dying route may be what swallowed the request, and sends the same
// request once more with a longer limit; that answer or failure is final.
//
//   NopaySwitchSender sender({.send = ..., .stopTunnel = ..., .sink = sink, .onWait = ...});
//   NopaySwitchResult r = co_await sender.send(request, "switch");   // throws like the API

#include <functional>
#include <memory>
#include <string>

#include "app/features/nopay/engine/sink/nopay_event_sink.h"
#include "app/features/nopay/engine/switches/nopay_switch_rules.h"
#include "app/features/nopay/models/replies/nopay_connect.h"
#include "app/features/nopay/models/requests/nopay_switch_request.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class NopaySwitchSender {
 public:
  struct Parts {
    // The API's switch call with its time limit (switchRoute of the recording API client).
    std::function<toolkit::async::Future<NopaySwitchResult>(NopaySwitchRequest, time::Duration)> send;
    // Stops the test drive's tunnel; its failures are ignored.
    std::function<toolkit::async::Future<void>()> stopTunnel;
    NopayEventSink sink;
    // Told of every refusal that asks to switch later, with the place name.
    std::function<void(const NopaySwitchWait&, const std::string& place)> onWait;
  };

  explicit NopaySwitchSender(Parts parts) : _parts(std::make_shared<Parts>(std::move(parts))) {}

  // place: "switch", "pair_entry", "ipv6" or "local_direct", for the events.
  toolkit::async::Future<NopaySwitchResult> send(NopaySwitchRequest request, std::string place) const;

 private:
  std::shared_ptr<const Parts> _parts;
};

}  // namespace korvel::app
