#pragma once

// BusinessInvitationStripView: the strip of a pending company invitation on the home screen
// and at the top of the inbox: a business icon, "Invitation to " and the company of the first
// pending invitation ("Приглашение в " in Russian), and a chevron. It shows while the server
// switch (BusinessInvitationStrip::serverEnabled) is on and the business state holds an
// invitation, and follows both.
//
//   BusinessInvitationStripView::create({.key = _inviteStripKey, .compact = _compactLayout,
//                                        .onOpen = BusinessPage::open})

#include <functional>
#include <string>

#include "lib/json/json.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/foundation/edge_insets.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct BusinessInvitationStripViewProps {
  toolkit::ui::KeyRef key;
  bool compact = false;
  // Around the strip while it shows; nothing is kept while it does not.
  toolkit::ui::EdgeInsets padding;
  // Opens the accounts screen with its invitations (BusinessPage::open).
  std::function<void(toolkit::ui::BuildContext&)> onOpen;
};

class BusinessInvitationStripView final
    : public toolkit::ui::PropsWidget<BusinessInvitationStripView, toolkit::ui::StatefulWidget,
                                      BusinessInvitationStripViewProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
  // The switch is on and at least one invitation is pending.
  static bool isShown();
  // "Invitation to <company>" in the user's language ("business_invitation_strip_text"); the
  // company of the invitation, empty when it has none.
  static std::string textFor(const json::Json& invitation, const toolkit::l10n::Localizations& texts);
};

}  // namespace korvel::app
