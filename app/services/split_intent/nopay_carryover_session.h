#pragma once

// NopayCarryoverSession: a test drive carried over into a purchase. Requests made for the
// carry-over (the split intent saved after the purchase) send its headers as they are, so
// the backend can tie the purchase to the test drive.
//
//   NopayCarryoverSession carryover(boundHeaders);
//   request.headers.setAll(carryover.headers());

#include <utility>

#include "platform/toolkit/http/headers.h"

namespace korvel::app {

class NopayCarryoverSession final {
 public:
  explicit NopayCarryoverSession(toolkit::http::Headers headers) : _headers(std::move(headers)) {}

  // The carry-over's request headers; they never change.
  const toolkit::http::Headers& headers() const { return _headers; }

 private:
  toolkit::http::Headers _headers;
};

}  // namespace korvel::app
