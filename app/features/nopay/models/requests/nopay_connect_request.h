#pragma once

// NopayConnectRequest: the body of POST /nopay/connect, filled by the route picker (or a
// resumed stage of flows B and C). The SSH port word travels beside the body: the API client
// sends it as the header "X-Korvel-Draxo-Port" when it is not empty.
//
//   NopayConnectRequest request{.requestId = crypto::uuidV4(), .mode = NopayMode::single,
//                               .cid = candidate.cid, .keyId = key.keyId, ...};

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/models/enums/nopay_reply_words.h"
#include "lib/json/json.h"

namespace korvel::app {

// One SSH banner probe of a candidate, as reported to the backend.
struct NopayProbeReport {
  std::string cid;
  bool ok = false;
  std::int64_t ms = 0;
  std::int64_t tries = 0;
  std::optional<std::string> err;

  json::Json toJson() const;
};

struct NopayConnectRequest {
  // The body carries at most this many probe reports (the first ones).
  static constexpr std::size_t kMaxProbeReports = 8;

  std::string requestId;
  NopayMode mode = NopayMode::single;
  // Written for mode single only.
  std::optional<std::string> cid;
  // Written for mode pair only.
  std::optional<std::string> entryCid;
  std::optional<std::int64_t> exitRank;
  std::string keyId;
  std::string publicKey;
  std::int64_t n = 1;
  bool prepare = false;
  std::vector<NopayProbeReport> probe;
  std::optional<json::Json> quiz;
  std::optional<bool> localDirect;
  std::optional<std::string> networkType;
  std::optional<std::string> pairReason;
  // A decimal SSH port or "auto"; not part of the body.
  std::string port;

  json::Json toJson() const;
};

}  // namespace korvel::app
