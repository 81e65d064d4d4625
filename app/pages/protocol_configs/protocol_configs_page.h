#pragma once

// ProtocolConfigsPage (route name "Protocol configuration files"): the configuration files of
// one of the account's services, for use in an outside VPN client. One card per protocol
// with files (serviceProtocolsWithFiles), each with the files that may leave the app
// (exportableArtifactsForProtocol) and a download button per file; a warning on protocols
// that providers often block; a show-files button where the service lists files it has not
// delivered yet; dimmed cards for protocols the backend offers that the service only gets by
// a reinstall. Over the cards: the page's description, the service's IP family section (not
// for a shared seat) or, for a shared seat, the note on its Draxo device profile.
//
//   MyNavigator::pushToRight(context, ProtocolConfigsPage::kRouteName,
//       ProtocolConfigsPage::create({.service = s, .fetchConfiguration = getServiceConfiguration,
//                                    .exporter = &ProtocolArtifactExporter::instance()}));
//
// When it opens, the page reads the backend's protocol catalogue once: the protocols both
// available and orderable there decide the reinstall cards; a failed read shows none.
//
// A download saves that one file through the exporter (the runner's save dialog), one save
// at a time: while it runs, that file shows a spinner and every other download button is
// disabled. Its end is reported as "config_exported" {"service_id", "protocol", "kind",
// "status"} and, while the page is shown, a snack bar ("artifact_export_completed",
// "_cancelled", "_unavailable", "_invalid") reported as a shown notice. An exporter that
// throws counts as "unavailable".
//
// A show-files button fetches the service's configuration of that protocol with its QR
// images (one fetch at a time, every such button disabled meanwhile), reported as
// "config_files_requested" {"service_id", "protocol", "ok"}; the entries it brings replace
// the card's entry. A failure shows its message in a snack bar (reason "operation_failed").
// An answer that comes after the account changed is dropped, and the buttons stay disabled.

#include <functional>
#include <memory>
#include <string>

#include "app/models/active_service.h"
#include "app/services/active_services/get_service_configuration.h"
#include "app/services/call_results/data_or_failure.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

class ProtocolArtifactExporter;

// The full form of a service with the artefacts of one protocol (getServiceConfiguration).
using ServiceConfigurationFetch = std::function<toolkit::async::Task<DataOrFailure<ActiveServicePtr>>(
    ActiveServicePtr service, std::string protocol, GetServiceConfigurationArgs args)>;

struct ProtocolConfigsPageProps {
  toolkit::ui::KeyRef key;
  ActiveServicePtr service;
  // Empty: getServiceConfiguration.
  ServiceConfigurationFetch fetchConfiguration;
  // Null: the process's exporter.
  const ProtocolArtifactExporter* exporter = nullptr;
};

class ProtocolConfigsPage final
    : public toolkit::ui::PropsWidget<ProtocolConfigsPage, toolkit::ui::StatefulWidget, ProtocolConfigsPageProps> {
 public:
  static constexpr const char* kRouteName = "Protocol configuration files";
  static constexpr const char* kScreenName = "ProtocolConfigsPage";
  // The page's scroll view, its texts and boxes.
  static constexpr const char* kListKey = "protocol-configs-list";
  static constexpr const char* kSharedInfoKey = "shared-draxo-device-info";
  static constexpr const char* kPreparingKey = "protocol-files-preparing";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
