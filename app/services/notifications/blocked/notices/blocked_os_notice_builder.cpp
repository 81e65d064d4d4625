/*
 * Turns one blocked-site event into a notice by mapping its sequence number onto a fixed ring of
 * ids and filling the language's body template. Events 64 apart share an id, and the random
 * noticeId tells them apart.
 */
#include "app/services/notifications/blocked/notices/blocked_os_notice_builder.h"

#include <utility>

#include "lib/crypto/uuid.h"

namespace korvel::app {

namespace {

constexpr std::int64_t kIdSlots = BlockedOsNotice::kLastId - BlockedOsNotice::kFirstId + 1;

}  // namespace

int blockedOsNoticeId(std::int64_t seq) {
  // In C++ the remainder takes the dividend's sign: -1 % 64 is -1, and adding 64 gives 63. The
  // last modulo brings non-negative inputs back into range (70: 6, then 70, then 6).
  const std::int64_t slot = ((seq % kIdSlots) + kIdSlots) % kIdSlots;
  return BlockedOsNotice::kFirstId + static_cast<int>(slot);
}

BlockedOsNotice makeBlockedOsNotice(BlockedOsOwnerPtr owner, std::int64_t seq, std::string_view host,
                                    std::string_view rule, const BlockedOsText& text, crypto::RandomSource& random) {
  BlockedOsNotice notice;
  notice.owner = std::move(owner);
  notice.id = blockedOsNoticeId(seq);
  notice.noticeId = crypto::uuidV4(random);
  notice.title = text.title;
  notice.body = fillBlockedOsBody(text.body, host, rule);
  notice.actionTitle = text.actionTitle;
  return notice;
}

}  // namespace korvel::app
