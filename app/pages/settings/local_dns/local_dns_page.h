#pragma once

// LocalDnsPage: the local DNS screen of the settings' VPN section (route name "Local DNS").
// The user writes per-domain rules ("intranet.corp = 10.1.2.3"), one per line in a field of
// five to twelve lines (Enter starts the next rule), for the Draxo tunnel, stored for the
// signed-in account by WindowsLocalDns. The page loads the account's rules when it
// opens, checks the text before it saves it (a broken rule shows "local_dns_invalid" under
// the field and saves nothing), and reports a saved or failed save below the button. The
// field and the button stay disabled while it loads or saves, and for good once the account
// it opened for is gone (sign-out or account switch): the field is then cleared and the
// page says "local_dns_error".
//
//   MyNavigator::pushToRight(context, LocalDnsPage::kRouteName, LocalDnsPage::create({}));

#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct LocalDnsPageProps {
  toolkit::ui::KeyRef key;
};

class LocalDnsPage final
    : public toolkit::ui::PropsWidget<LocalDnsPage, toolkit::ui::StatefulWidget, LocalDnsPageProps> {
 public:
  static constexpr const char* kRouteName = "Local DNS";
  // The example rule shown while the field is empty.
  static constexpr const char* kHint = "corp.example = 10.0.0.53";
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
