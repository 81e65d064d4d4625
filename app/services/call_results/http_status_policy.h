#pragma once

// HttpStatusPolicy: the one reading of an HTTP error status that every backend caller of the
// app shares, so that a status means the same thing to every caller.
//
//   unavailable: a server failure (500 and above) or a rate limit (429); the backend is out of
//                reach for now, so a kept copy may answer in its place.
//   transient:   what another try may change: an unavailable status or a request time-out
//                (408). Such an answer is never the server's decision about the request, and
//                neither is a status below 400. A 4xx other than 408 and 429 may be one, by
//                the reason its body gives (ServerDecision).
//
// A request time-out is transient but does not make the backend unavailable: the server
// answered, it only gave up waiting for this one request.

namespace korvel::app {

class HttpStatusPolicy {
 public:
  static constexpr int kRequestTimeout = 408;
  static constexpr int kTooManyRequests = 429;
  static constexpr int kServerFailure = 500;  // and above

  static constexpr bool unavailable(int status) { return status >= kServerFailure || status == kTooManyRequests; }
  static constexpr bool transient(int status) { return unavailable(status) || status == kRequestTimeout; }
  // Only a 4xx that is not transient can carry the server's decision.
  static constexpr bool mayBeDecision(int status) { return status >= 400 && status < 500 && !transient(status); }
};

}  // namespace korvel::app
