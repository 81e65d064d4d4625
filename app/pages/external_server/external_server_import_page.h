#pragma once

// ExternalServerImportPage: the screen that imports an outside server from a link.
// Until its feature's flow is there, it shows its title and what it was opened for.

#include <string>
#include <vector>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct ExternalServerImportPageProps {
  toolkit::ui::KeyRef key;
  std::string link;
};

class ExternalServerImportPage final : public toolkit::ui::PropsWidget<ExternalServerImportPage, toolkit::ui::StatelessWidget, ExternalServerImportPageProps> {
 public:
  static constexpr const char* kTitleKey = "external_server_import_title";

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
