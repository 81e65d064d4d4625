#include "app/features/nopay/models/requests/nopay_switch_request.h"

namespace korvel::app {

json::Json NopaySwitchRequest::toJson() const {
  json::Json out = json::Json::object();
  out["request_id"] = requestId;
  out["kind"] = std::string(wireName(kind));
  out["reason"] = std::string(wireName(reason));
  if (cid) out["cid"] = *cid;
  if (exitRank) out["exit_rank"] = *exitRank;
  if (entryCid) out["entry_cid"] = *entryCid;
  if (localDirect) out["local_direct"] = *localDirect;
  if (ipv6) out["ipv6"] = *ipv6;
  if (pair) out["pair"] = *pair;
  if (keyId) out["key_id"] = *keyId;
  if (publicKey) out["public_key"] = *publicKey;
  return out;
}

}  // namespace korvel::app
