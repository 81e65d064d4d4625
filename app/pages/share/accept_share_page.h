#pragma once

// AcceptSharePage (route name "Accept Share Page"): where somebody who received a shared-VPN
// invitation sees who shares what before anything happens. Signed in, it asks the backend
// for the invitation's preview and shows the owner, the services (up to six, with their
// first four protocols) and what the guest may do; the invitation is claimed only when the
// user presses accept. Signed out it offers the sign-in first and fetches the preview once
// the sign-in page comes back signed in. Closes with true 900 ms after a successful claim,
// with false when dismissed (close icon, "later", or close on the error state); either way
// the pending invitation token of ShareLinks is cleared.
//
//   auto accepted = MyNavigator::pushToRight<bool>(context, AcceptSharePage::kRouteName,
//                                                  AcceptSharePage::create({.token = token}));

#include <chrono>
#include <string>
#include <string_view>

#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct AcceptSharePageProps {
  toolkit::ui::KeyRef key;
  std::string token;
};

class AcceptSharePage final
    : public toolkit::ui::PropsWidget<AcceptSharePage, toolkit::ui::StatefulWidget, AcceptSharePageProps> {
 public:
  static constexpr const char* kRouteName = "Accept Share Page";
  static constexpr const char* kTitleKey = "accept_share_title";
  static constexpr std::size_t kShownServices = 6;
  static constexpr std::size_t kShownProtocols = 4;
  static constexpr std::chrono::milliseconds kCloseAfterSuccess{900};

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;

  // The owner's badge letter: the first ASCII letter, digit or Cyrillic letter (U+0410 to
  // U+044F) of the masked address, upper-cased; "?" when there is none.
  static std::string avatarLetter(std::string_view ownerEmailMasked);
};

}  // namespace korvel::app
