#pragma once

// The replies of a block-notice request. Every refusal is the one unsupported reply, so the
// app learns nothing from how a request failed.

#include <cstdint>
#include <string>
#include <string_view>

#include "native/draxo/notice/history_view.h"
#include "native/draxo/notice/notice_configuration.h"

namespace korvel::core::notice {

inline constexpr std::string_view kUnsupportedNoticeReply =
    R"({"schema_version":1,"supported":false,"events":[],"native_notice_producer":false})";
inline constexpr std::string_view kAcceptedNoticeReply = R"({"accepted":true})";

struct SnapshotFacts {
  std::string applied;  // the payload hash the history was asked with
  std::uint64_t nativeGeneration = 0;
  std::string startHistory;
  std::string startScope;
};

// The snapshot reply, members in alphabetical order, written compactly; the unsupported
// reply when it cannot be written.
std::string snapshotNoticeReply(const NoticeConfiguration& config, const HistoryView& history,
                                const SnapshotFacts& facts);

}  // namespace korvel::core::notice
