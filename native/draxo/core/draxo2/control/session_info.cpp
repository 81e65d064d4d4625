#include "native/draxo/core/draxo2/control/session_info.h"

#include <limits>

#include "lib/json/json.h"
#include "lib/json/writer.h"

namespace korvel::core::draxo2 {

std::string SessionInfo::marshalJSON() const {
  json::Json out = json::Json::object();
  out["routing_revision"] = RoutingRevision;
  out["split_config_revision"] = SplitConfigRevision;
  out["policy_generation"] = PolicyGeneration;
  if (!DeviceID.empty()) out["device_id"] = DeviceID;
  if (!EntryNodeID.empty()) out["entry_node_id"] = EntryNodeID;
  if (!DeviceSessionID.empty()) out["device_session_id"] = DeviceSessionID;
  if (Generation != 0) out["generation"] = Generation;
  // Texts that are not UTF-8 are written with replacement characters, so this cannot fail.
  auto text = json::writeCompact(out, json::Utf8Policy::ReplaceInvalid);
  return text ? std::move(text).value() : std::string();
}

runtime::Error checkRoutingRevision(const SessionInfo& info, std::uint32_t offered) {
  const std::int64_t revision = info.RoutingRevision;
  if (revision < 0 || revision > std::int64_t{std::numeric_limits<std::uint32_t>::max()}) {
    return runtime::Error::make(runtime::ErrorKind::invalidArgument,
                                "draxo2: session routing revision " + std::to_string(revision) +
                                    " outside 0 to 4294967295");
  }
  if (revision != 0 && static_cast<std::uint32_t>(revision) != offered) {
    return runtime::Error::make(runtime::ErrorKind::invalidArgument,
                                "draxo2: session routing revision " + std::to_string(revision) +
                                    " differs from the offered " + std::to_string(offered));
  }
  return {};
}

}  // namespace korvel::core::draxo2
