#pragma once

// BusinessReplyNotices: the replies company administrators sent to the account's company
// requests (the business state's company notifications), shown at the top of the inbox. One
// row per reply, in the state's order: a support-agent icon (green while the reply is unread,
// muted once its "data" "read" is true), the title "Company administrator reply" and the
// reply's "data" "body" in at most two lines. With no replies it is an empty box of no size;
// with many it stops growing at kMaxHeight and scrolls. It follows the business state.
// A tap shows the whole reply in a dialog (kDialogKey, closed by kCloseKey or a tap outside
// it); once it closes the reply is marked read on the backend, already read or not, and a
// failure of that is ignored. Its wording is built in (Russian for a Russian app, English
// otherwise).
//
//   BusinessReplyNotices::create({.padding = EdgeInsets::fromLTRB(20, 8, 20, 0)})

#include <string>

#include "lib/json/json.h"
#include "platform/toolkit/ui/foundation/edge_insets.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct BusinessReplyNoticesProps {
  toolkit::ui::KeyRef key;
  // Around the list while it shows; nothing is kept while there are no replies.
  toolkit::ui::EdgeInsets padding;
};

class BusinessReplyNotices final
    : public toolkit::ui::PropsWidget<BusinessReplyNotices, toolkit::ui::StatefulWidget, BusinessReplyNoticesProps> {
 public:
  // The list while there are replies; each row is kRowKeyPrefix and the reply's "id" as text
  // ("business-reply-17").
  static constexpr const char* kListKey = "business-replies";
  static constexpr const char* kRowKeyPrefix = "business-reply-";
  static constexpr double kMaxHeight = 160;
  static constexpr const char* kDialogKey = "business-reply-dialog";
  static constexpr const char* kCloseKey = "business-reply-close";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;

  // The reply's "data" "body" as text: "" when missing or null, the text form of a value
  // that is not text.
  static std::string bodyOf(const json::Json& reply);
  // Whether the reply's "data" "read" is true.
  static bool isRead(const json::Json& reply);
};

}  // namespace korvel::app
