#pragma once

// NopayDohTransport: the one GET the door TXT lookup needs, so that the lookup runs over the
// test drive's own HTTP transport (whose request and reply carry the same parts) and a test
// over a scripted one.
//
//   NopayDohReply reply = co_await transport.get({.base = "https://doh.test", .path = "/resolve",
//                                                 .query = {{"name", n}, {"type", "TXT"}}, ...});

#include <map>
#include <string>

#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

struct NopayDohQuery {
  std::string base;
  std::string path;
  std::map<std::string, std::string> query;
  std::map<std::string, std::string> headers;
  time::Duration timeout{};
};

struct NopayDohReply {
  int status = 0;
  // The body: decoded JSON, the text itself when it was not JSON, null when empty.
  json::Json data;
};

class NopayDohTransport {
 public:
  virtual ~NopayDohTransport() = default;
  // Any HTTP reply; a failure (time-out, no connection) fails the future.
  virtual toolkit::async::Future<NopayDohReply> get(NopayDohQuery query) = 0;
};

}  // namespace korvel::app
