#pragma once

// ProtocolConfigsPage (route name "Protocol configuration files"): the configuration files of
// a service's protocols, which the user saves through the artefact exporter. For now the page
// is its top bar (a back button and the title "protocol_config_files") alone; its content
// comes with the protocol catalogue's pages.
//
//   MyNavigator::pushToRight(context, ProtocolConfigsPage::kRouteName,
//       ProtocolConfigsPage::create({.service = s, .fetchConfiguration = getServiceConfiguration,
//                                    .exporter = &ProtocolArtifactExporter::instance()}));

#include <functional>
#include <string>

#include "app/models/active_service.h"
#include "app/services/call_results/data_or_failure.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

class ProtocolArtifactExporter;

// The full form of a service with the artefacts of one protocol (getServiceConfiguration).
using ServiceConfigurationFetch =
    std::function<toolkit::async::Task<DataOrFailure<ActiveServicePtr>>(ActiveServicePtr service, std::string protocol)>;

struct ProtocolConfigsPageProps {
  toolkit::ui::KeyRef key;
  ActiveServicePtr service;
  ServiceConfigurationFetch fetchConfiguration;
  // Null: the process's exporter.
  const ProtocolArtifactExporter* exporter = nullptr;
};

class ProtocolConfigsPage final
    : public toolkit::ui::PropsWidget<ProtocolConfigsPage, toolkit::ui::StatelessWidget, ProtocolConfigsPageProps> {
 public:
  static constexpr const char* kRouteName = "Protocol configuration files";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
