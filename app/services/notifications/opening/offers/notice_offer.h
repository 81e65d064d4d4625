#pragma once

// The offer buttons of a server notification (by its key) or of an announcement (by its
// slug): each button has a label key and the purchase entry it opens. The two test goals
// serve the free test drive's notices; their buttons are those of trial and shared, only the
// goal name analytics reports differs.
//
//   std::optional<NoticeOffer> offer = noticeOfferFor(" Renewal_Due_Today ", "123");
//   // one "notice_action_renew" button whose entry renews service 123

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/checkout/purchase_entry.h"

namespace korvel::app {

enum class NoticeOfferGoal { testTrial, testShared, trial, shared, free, plans, renewal };

std::string_view toString(NoticeOfferGoal goal);

struct NoticeOfferButton {
  NoticeOfferGoal goal = NoticeOfferGoal::plans;
  std::string labelKey;
  PurchaseEntry entry;

  friend bool operator==(const NoticeOfferButton&, const NoticeOfferButton&) = default;
};

struct NoticeOffer {
  // The key lower-cased and trimmed, or "announcement:" and the lower-cased, trimmed slug.
  std::string templateKey;
  std::vector<NoticeOfferButton> buttons;
};

std::optional<NoticeOffer> noticeOfferFor(const std::optional<std::string>& key,
                                          const std::optional<std::string>& serviceId = std::nullopt);
std::optional<NoticeOffer> noticeOfferForAnnouncement(std::string_view slug);

}  // namespace korvel::app
