#pragma once

// makeBlockedOsNotice: the notification of one blocked-site event: its id slot (43000 plus
// the event's sequence number modulo 64), a fresh random notice id, the title, the body with
// the host and rule filled in, and the button's title. Whether it may be shown is
// BlockedOsNotice::valid's to say.
//
//   BlockedOsText text = BlockedOsText::forSource(language, company);
//   BlockedOsNotice notice = makeBlockedOsNotice(owner, event.seq, *host, *rule, text);

#include <cstdint>
#include <string>
#include <string_view>

#include "app/services/notifications/blocked/custody/blocked_os_notice.h"
#include "app/services/notifications/blocked/notices/blocked_os_text.h"
#include "lib/crypto/random_source.h"

namespace korvel::app {

// 43000 to 43063 for any sequence number (negative ones too).
int blockedOsNoticeId(std::int64_t seq);

BlockedOsNotice makeBlockedOsNotice(BlockedOsOwnerPtr owner, std::int64_t seq, std::string_view host,
                                    std::string_view rule, const BlockedOsText& text,
                                    crypto::RandomSource& random = crypto::defaultRandomSource());

}  // namespace korvel::app
