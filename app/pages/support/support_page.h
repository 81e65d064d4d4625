#pragma once

// Implemented in state/ and view/: this folder holds only the page's declaration, which its
// openers include.
//
// SupportPage (route name "Support Page"; "support" from notifications): the user's way to
// the support team. A signed-in user picks a category, writes a message and sends it, reads
// what happened to it, and follows the own tickets below as cards (replies, writing again,
// marking resolved). Everybody, signed in or not, can also open the messenger support bot
// and the support e-mail address with the message as prefilled text. The page belongs to
// the account signed in when it opened; when that changes it starts over for the new one.
//
// Opened as a new screen: by the settings, the tray, a support notification and an inbox
// notice with SupportSource::appSupport and SupportCategory::connection; by the assistant
// with SupportSource::appZel; by the cancellation steps of a recurring subscription with a
// prefilled message and the category they chose.
//
//   MyNavigator::pushToRight(context, SupportPage::kRouteName,
//                            SupportPage::create({.source = SupportSource::appSupport}));

#include <memory>
#include <string>

#include "app/services/support/support_request_kind.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct SupportPageProps {
  toolkit::ui::KeyRef key;
  SupportSource source = SupportSource::appSupport;
  // Prefilled into the message field.
  std::string text;
  SupportCategory category = SupportCategory::connection;
};

class SupportPage final : public toolkit::ui::PropsWidget<SupportPage, toolkit::ui::StatefulWidget, SupportPageProps> {
 public:
  static constexpr const char* kRouteName = "Support Page";
  static constexpr const char* kScreenName = "SupportPage";
  static constexpr int kMaxMessageChars = 4000;
  // Fewer characters than this, trimmed, are never sent.
  static constexpr std::size_t kMinMessageChars = 3;

  // Control keys.
  static constexpr const char* kMessageKey = "support-message";
  static constexpr const char* kSendKey = "support-send";
  static constexpr const char* kRefreshKey = "support-refresh";
  static constexpr const char* kTelegramKey = "support-telegram";
  static constexpr const char* kEmailKey = "support-email";
  static constexpr const char* kRetryKey = "support-retry";
  static constexpr const char* kOutcomeKey = "support-outcome";
  static constexpr const char* kSignInKey = "support-sign-in";
  static constexpr const char* kListKey = "support-list";
  static std::string categoryKey(SupportCategory category) {
    return "support-category-" + std::string(supportCategoryWireName(category));
  }
  static std::string ticketKey(const std::string& number) { return "support-ticket-" + number; }

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
