#pragma once

// The cancel-reason dialog: before a recurring subscription (or one service of it) is
// cancelled, asks why. At most 440 wide; the content scrolls and the two buttons stay below
// it. Top to bottom: the title and the body, centred; the heading
// "recurring_cancel_reason_title"; one row per reason (kCancelReasons, key
// "cancel-reason-<reason>", label "recurring_cancel_reason_<reason>") with a round radio mark;
// the comment field ("cancel-reason-comment", at most 500 bytes of UTF-8); once a reason is
// chosen, the retention offer ("cancel-retention-offer") with its text, the connection check
// ("cancel-retention-check") where it applies, and help ("cancel-retention-help"). Below: the
// confirm button (the caller's key and label, upper-cased, red, enabled only with a reason)
// and the keep button ("cancel-reason-keep").
//
// The result: confirm gives {reason, comment}; the check gives wantsCheck, help wantsHelp;
// keep, back or a tap outside give none. The comment is trimmed.
//
//   std::optional<CancelReasonChoice> choice = co_await showCancelReasonDialog(
//       context, {.title = tr("recurring_cancel_confirm_title"), .body = body,
//                 .confirmLabel = tr("recurring_cancel_confirm_yes"), .keepLabel = tr("recurring_cancel_keep"),
//                 .confirmKey = "recurring-cancel-confirm", .noRecentFailures = !recent});

#include <optional>
#include <string>

#include "app/models/cancel_reason.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct CancelReasonDialogProps {
  toolkit::ui::KeyRef key;
  // Already translated.
  std::string title;
  std::string body;
  std::string confirmLabel;
  std::string keepLabel;
  // The confirm button's key, the caller's, so that its tests find it.
  std::string confirmKey;
  // The device had no recent connection failure: "not working" then offers a connection check.
  bool noRecentFailures = false;
};

class CancelReasonDialog final
    : public toolkit::ui::PropsWidget<CancelReasonDialog, toolkit::ui::StatefulWidget, CancelReasonDialogProps> {
 public:
  static constexpr const char* kCommentKey = "cancel-reason-comment";
  static constexpr const char* kOfferKey = "cancel-retention-offer";
  static constexpr const char* kCheckKey = "cancel-retention-check";
  static constexpr const char* kHelpKey = "cancel-retention-help";
  static constexpr const char* kKeepKey = "cancel-reason-keep";
  static constexpr double kMaxWidth = 440;

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

// Shows the dialog modally; none when the user keeps the subscription or dismisses it.
toolkit::async::Future<std::optional<CancelReasonChoice>> showCancelReasonDialog(toolkit::ui::BuildContext& context,
                                                                                 CancelReasonDialogProps props);

}  // namespace korvel::app
