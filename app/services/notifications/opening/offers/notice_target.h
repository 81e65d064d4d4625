#pragma once

// Where the action button of a reminder or a checkout-related notice leads: the pending
// order, the plans (personal or shared tab), the free tier or a trial. The notice sheet with
// checkout labels and performs its button by this target.
//
//   NoticeTarget t = noticeTargetFor({.kind = "onboarding", .local = true});   // plans

#include <optional>
#include <string>

#include "app/services/checkout/purchase_entry.h"

namespace korvel::app {

enum class NoticeTargetKind { order, plans, free, trial };

struct NoticeTarget {
  NoticeTargetKind kind = NoticeTargetKind::order;
  std::optional<PurchaseEntry> entry;

  static NoticeTarget order();
  static NoticeTarget plans();
  static NoticeTarget sharedPlans();
  static NoticeTarget free();
  static NoticeTarget trial();

  friend bool operator==(const NoticeTarget&, const NoticeTarget&) = default;
};

struct NoticeTargetArgs {
  // The reminder's category name or the notification's category.
  std::optional<std::string> kind;
  std::optional<std::string> invoiceId;
  // The server notification's key.
  std::optional<std::string> key;
  // A local reminder rather than a server notice.
  bool local = false;
  // The tap payload; a caller without one passes "checkout".
  std::string target = "checkout";
  std::optional<std::string> serviceId;
  std::string title;
};

NoticeTarget noticeTargetFor(const NoticeTargetArgs& args);

}  // namespace korvel::app
