#include "app/features/nopay/models/requests/nopay_connect_request.h"

#include <algorithm>

#include "app/features/nopay/models/enums/nopay_network.h"

namespace korvel::app {

json::Json NopayProbeReport::toJson() const {
  json::Json out = json::Json::object();
  out["cid"] = cid;
  out["ok"] = ok;
  out["ms"] = ms;
  out["tries"] = tries;
  out["err"] = err ? json::Json(*err) : json::Json();
  return out;
}

json::Json NopayConnectRequest::toJson() const {
  json::Json out = json::Json::object();
  out["request_id"] = requestId;
  out["mode"] = std::string(wireName(mode));
  if (mode == NopayMode::single && cid) out["cid"] = *cid;
  if (mode == NopayMode::pair && entryCid) out["entry_cid"] = *entryCid;
  if (mode == NopayMode::pair && exitRank) out["exit_rank"] = *exitRank;
  out["key_id"] = keyId;
  out["public_key"] = publicKey;
  out["n"] = n;
  out["prepare"] = prepare;
  if (!probe.empty()) {
    json::Json reports = json::Json::array();
    const std::size_t count = std::min(probe.size(), kMaxProbeReports);
    for (std::size_t i = 0; i < count; ++i) reports.push_back(probe[i].toJson());
    out["probe"] = std::move(reports);
  }
  if (quiz) out["quiz"] = *quiz;
  if (localDirect) out["local_direct"] = *localDirect;
  if (networkType) out["network_type"] = NopayNetwork::forStart(*networkType);
  if (pairReason) out["pair_reason"] = *pairReason;
  return out;
}

}  // namespace korvel::app
