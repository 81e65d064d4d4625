#pragma once

// ExternalServerImportPage: adds an outside server to the account from its connect link.
// Opened with a link's payload it shows the server's address and waits for the user to
// press the add button; opened without one it shows a link field (typed, or pasted from the
// clipboard) and shows the address once the field holds a valid connect link. The add button
// signs the user in first when nobody is signed in, then claims the server; the page closes
// with true once the server is on the account, and shows the refusal under the address
// otherwise. Nothing is claimed without that press.
//
//   MyNavigator::pushToRight<bool>(context, ExternalServerImportPage::kLinkRouteName,
//                                  ExternalServerImportPage::create({.payload = payload}));
//   MyNavigator::pushToRight(context, ExternalServerImportPage::kRouteName, ExternalServerImportPage::create({}));

#include <optional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct ExternalServerImportPageProps {
  toolkit::ui::KeyRef key;
  // The payload of the link the page was opened for; none: the link field.
  std::optional<std::string> payload;
};

class ExternalServerImportPage final
    : public toolkit::ui::PropsWidget<ExternalServerImportPage, toolkit::ui::StatefulWidget,
                                      ExternalServerImportPageProps> {
 public:
  // Opened from the settings, and by the shell for a pending link.
  static constexpr const char* kRouteName = "External Server Page";
  static constexpr const char* kLinkRouteName = "External Server Import Page";
  // The badge beside the address.
  static constexpr const char* kBadge = "EXTERNAL";
  static constexpr double kMaxContentWidth = 460;
  static constexpr double kDimmedOpacity = 0.45;

  // Keys of the controls tests and automation look for.
  static constexpr const char* kConfirmCardKey = "external-server-confirm-card";
  static constexpr const char* kConnectButtonKey = "external-server-connect-btn";
  static constexpr const char* kHostKey = "external-server-host";
  static constexpr const char* kBusyKey = "external-server-busy";
  static constexpr const char* kChangeLinkKey = "external-server-change-link";
  static constexpr const char* kLinkCardKey = "external-server-link-card";
  static constexpr const char* kLinkFieldKey = "external-server-link-field";
  static constexpr const char* kPasteKey = "external-server-paste";
  static constexpr const char* kDimmedAddKey = "external-server-add-dimmed";
  static constexpr const char* kFieldErrorKey = "external-server-field-error";
  static constexpr const char* kErrorBoxKey = "external-server-error-box";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
