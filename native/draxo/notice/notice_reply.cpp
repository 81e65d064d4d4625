#include "native/draxo/notice/notice_reply.h"

#include "lib/json/writer.h"

namespace korvel::core::notice {

std::string snapshotNoticeReply(const NoticeConfiguration& config, const HistoryView& history,
                                const SnapshotFacts& facts) {
  json::Json reply = json::Json::object();
  reply["applied_payload_sha256"] = facts.applied;
  reply["auth_binding"] = config.Auth;
  reply["command_nonce"] = config.Command;
  reply["events"] = history.events;
  reply["generation"] = history.generation;
  reply["history_generation"] = history.generation;
  reply["native_generation"] = facts.nativeGeneration;
  reply["native_notice_producer"] = false;
  reply["owner_epoch"] = config.Owner;
  reply["owner_start_history_generation"] = facts.startHistory;
  reply["owner_start_profile_scope"] = facts.startScope;
  reply["payload_sha256"] = config.Payload;
  reply["profile_scope"] = history.profileScope;
  reply["schema_version"] = 1;
  reply["service_id"] = config.Service;
  reply["supported"] = true;
  auto text = json::writeCompact(reply, json::Utf8Policy::RefuseInvalid);
  if (!text) return std::string(kUnsupportedNoticeReply);
  return std::move(text).value();
}

}  // namespace korvel::core::notice
