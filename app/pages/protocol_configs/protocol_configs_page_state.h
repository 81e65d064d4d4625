#pragma once

// The state of ProtocolConfigsPage: the file being saved, the entries the show-files buttons
// fetched, the protocol whose files are being fetched and the backend names the protocol
// catalogue offers. Everything runs on the app's event loop; work that ends after the page
// went touches nothing of it.
//
//   auto& page = tester.state<detail::ProtocolConfigsPageState>(find::byType<ProtocolConfigsPage>());
//   co_await page._export("wireguard/korvel.conf", {artifact});   // as a download button does

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/active_service.h"
#include "app/models/protocol_artifact.h"
#include "app/models/service_protocol.h"
#include "app/pages/protocol_configs/protocol_configs_page.h"
#include "app/services/protocols/vpn_protocol_type.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app::detail {

class ProtocolConfigsPageState final : public toolkit::ui::State<ProtocolConfigsPage> {
 public:
  void initState() override;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) override;

  // Saves the artefacts under the key (the protocol's identifier, "/" and the file's safe
  // name), unless a save runs already; ready once the end was reported.
  toolkit::async::Future<void> _export(std::string exportKey, std::vector<ProtocolArtifact> artifacts);

  const std::optional<std::string>& exportingKey() const { return _exportingKey; }
  const std::map<std::string, ServiceProtocol>& loadedProtocols() const { return _loadedProtocols; }
  const std::optional<std::string>& loadingIdentifier() const { return _loadingIdentifier; }
  const std::set<std::string>& catalogIds() const { return _catalogIds; }

 private:
  std::shared_ptr<ProtocolConfigsPageState> self();
  std::string tr(const std::string& key) const;
  const ProtocolArtifactExporter* exporter() const;
  ServiceConfigurationFetch fetchOperation() const;

  toolkit::ui::WidgetList content(const ActiveService& service, const toolkit::l10n::Localizations& texts);
  toolkit::ui::WidgetPtr sharedDeviceInfo(const toolkit::l10n::Localizations& texts) const;
  toolkit::ui::WidgetPtr _card(const ActiveService& service, const ServiceProtocol& given);
  toolkit::ui::WidgetPtr _reinstallCard(VPNProtocolType kind) const;
  static std::string_view _fileLabel(const ProtocolArtifact& artifact);
  // A transient message, reported as a shown notice of the page's service.
  void showNotice(std::string text, std::string reason, std::string severity);

  static toolkit::async::Task<> _loadCatalog(std::shared_ptr<ProtocolConfigsPageState> self);
  static toolkit::async::Task<> exportTask(std::shared_ptr<ProtocolConfigsPageState> self, std::string exportKey,
                                           std::vector<ProtocolArtifact> artifacts);
  static toolkit::async::Task<> _loadFiles(std::shared_ptr<ProtocolConfigsPageState> self, ServiceProtocol entry);

  // The file being saved; none when no save runs.
  std::optional<std::string> _exportingKey;
  // The entries the show-files buttons fetched, by identifier.
  std::map<std::string, ServiceProtocol> _loadedProtocols;
  // The protocol whose files are being fetched.
  std::optional<std::string> _loadingIdentifier;
  // The backend names of the protocols the catalogue offers (available and orderable).
  std::set<std::string> _catalogIds;
};

}  // namespace korvel::app::detail
