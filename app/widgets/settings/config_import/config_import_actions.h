#pragma once

// ConfigImportActions: the block under one configuration of a service that helps the user
// take it to an outside VPN or proxy client: a hint, a copy button ("copy-vpn-config") that
// puts the text on the clipboard and then reads "config_copied" until the block is given
// another text, and, only for a proxy link that configImportUri accepts, a button
// ("config-open-client") that hands the link to the system (launchUrl for an outside
// application) so that the client registered for its scheme opens it. A refused copy or a
// failed open shows a floating message ("config_copy_failed", "config_open_failed"), reported
// as a shown notice.
//
//   ConfigImportActions::create({.key = key("config-import-" + protocol + "-" + kind),
//                                .text = *configImportText(artifact)})

#include <memory>
#include <string>

#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct ConfigImportActionsProps {
  toolkit::ui::KeyRef key;
  // The configuration text to import.
  std::string text;
};

class ConfigImportActions final
    : public toolkit::ui::PropsWidget<ConfigImportActions, toolkit::ui::StatefulWidget, ConfigImportActionsProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
