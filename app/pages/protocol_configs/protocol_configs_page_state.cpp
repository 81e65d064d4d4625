/*
 * Draws the page of a service's protocol files and runs three background jobs for it: reading the
 * protocol catalogue, fetching one protocol's files and saving one file. Each job is a static
 * coroutine that copies what it needs from the page, keeps only a weak pointer to it while
 * waiting, and locks that pointer again before touching the state. Results go through setState
 * into four fields, which the next build reads by way of content and _card. Two of them,
 * _exportingKey and _loadingIdentifier, also act as locks: while one is set, the matching buttons
 * get no handler and a second job of that sort returns at once.
 */
#include "app/pages/protocol_configs/protocol_configs_page_state.h"

#include <exception>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/models/service_protocol.h"
#include "app/pages/protocol_configs/protocol_config_cards.h"
#include "app/pages/protocol_configs/protocol_file_texts.h"
#include "app/pages/protocol_configs/service_protocols_with_files.h"
#include "app/services/active_services/reinstall_required_protocols.h"
#include "app/services/api/my_api.h"
#include "app/services/artifact_export/exportable_artifacts.h"
#include "app/services/artifact_export/protocol_artifact_exporter.h"
#include "app/services/outside_servers/config_import_text.h"
#include "app/services/protocols/get_protocol_catalog.h"
#include "app/services/protocols/vpn_protocol_catalog.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/service_protocols/service_protocol_status.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/notice_impression.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/settings/ip_family/ip_family_section.h"
#include "app/widgets/settings/settings_colors.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;
using ConfigurationAnswer = DataOrFailure<ActiveServicePtr>;

namespace {

ui::KeyRef valueKey(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

ui::TextStyle style(ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

// A fetch that throws counts as failed with its message.
Task<ConfigurationAnswer> guarded(Task<ConfigurationAnswer> call) {
  try {
    // The await has to stay inside the try: an exception from the fetch surfaces here, not where
    // the task was made. Handing the task on without awaiting it would let the exception pass this
    // handler.
    co_return co_await call;
  } catch (const std::exception& e) {
    // An exception with an empty what() gives an empty message, which _loadFiles replaces with a
    // translated text.
    co_return ConfigurationAnswer::failure(e.what(), std::current_exception());
  }
}

// The export's result; an exporter that throws leaves the files unsaved, as a runner that
// cannot save does.
Task<ArtifactExportResult> exported(const ProtocolArtifactExporter* exporter, std::vector<ProtocolArtifact> artifacts) {
  try {
    // The exporter is called inside the try as well, so a throw from the call itself and a failure
    // delivered through the future end in the same handler.
    const Future<ArtifactExportResult> saving = exporter->exportArtifacts(std::move(artifacts));
    co_return co_await saving;
  } catch (const std::exception&) {
    // With a result instead of an exception, exportTask still gets to clear _exportingKey. An
    // escaping exception would leave the key set and every download button without its handler.
    // The status unavailable also makes the notice an error.
    co_return ArtifactExportResult{ArtifactExportStatus::unavailable, 0};
  }
}

// The key of one file's export: the protocol's identifier, "/" and the file's safe name.
std::string exportKeyOf(const std::string& identifier, const ProtocolArtifact& artifact) {
  return identifier + "/" + ProtocolArtifact::sanitizedFileName(artifact.fileName());
}

// Decides the card's blockWarning alone; a protocol kind not named here shows no warning.
bool providersOftenBlock(VPNProtocolType kind) {
  return kind == VPNProtocolType::wireguard || kind == VPNProtocolType::openvpn;
}

}  // namespace

// Nothing waits for the catalogue: the first build runs with an empty _catalogIds, and the
// reinstall cards can join once _loadCatalog calls setState.
void ProtocolConfigsPageState::initState() { _loadCatalog(self()).ignore(); }

ui::WidgetPtr ProtocolConfigsPageState::build(ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  ui::WidgetList column = {
      KorvelAppBar::create({.title = AppBarTitleText::create({.text = texts.tr("protocol_config_files")})})};
  // Without a service the page is only its app bar. content takes the service by reference, so the
  // pointer is tested before it is dereferenced.
  if (widget().props.service) {
    column.push_back(ui::Expanded::create(
        {.child = ui::SingleChildScrollView::create(
             {.key = valueKey(ProtocolConfigsPage::kListKey),
              .padding = ui::EdgeInsets::fromLTRB(20, 8, 20, 24),
              .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                           .children = content(*widget().props.service, texts)})})}));
  }
  return PrimaryBackground::create(
      {.child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(column)})});
}

// The key and the artefacts move into the coroutine's own parameters, so they stay valid after the
// button handler that passed them has returned.
Future<void> ProtocolConfigsPageState::_export(std::string exportKey, std::vector<ProtocolArtifact> artifacts) {
  return exportTask(self(), std::move(exportKey), std::move(artifacts)).future();
}

// shared_from_this needs a shared_ptr that already owns the state, so this cannot be called from a
// constructor; initState is the earliest use.
std::shared_ptr<ProtocolConfigsPageState> ProtocolConfigsPageState::self() {
  return std::static_pointer_cast<ProtocolConfigsPageState>(shared_from_this());
}

std::string ProtocolConfigsPageState::tr(const std::string& k) const { return ui::Localizations::of(context()).tr(k); }

// An exporter given in the props wins over the shared instance. It is a borrowed pointer that
// exportTask goes on using after letting go of the page, so it has to outlive a running save.
const ProtocolArtifactExporter* ProtocolConfigsPageState::exporter() const {
  return widget().props.exporter != nullptr ? widget().props.exporter : &ProtocolArtifactExporter::instance();
}

ServiceConfigurationFetch ProtocolConfigsPageState::fetchOperation() const {
  if (widget().props.fetchConfiguration) return widget().props.fetchConfiguration;
  return getServiceConfiguration;
}

ui::WidgetList ProtocolConfigsPageState::content(const ActiveService& service, const toolkit::l10n::Localizations& texts) {
  const bool shared = service.isSharedVpn();
  ui::WidgetList children = {
      ui::Text::create({.data = texts.tr(shared ? "shared_vpn_config_description" : "protocol_files_description"),
                        .style = style(KorvelPalette::muted, 14)}),
      ui::SizedBox::create({.height = 16}),
  };
  // The address family setting is stored per service, so it needs an identifier; a shared seat
  // does not get the section.
  if (!service.id().empty() && !shared) {
    children.push_back(IpFamilySection::create({.serviceId = service.id(), .initialIpv6 = service.ipv6Enabled()}));
    children.push_back(ui::SizedBox::create({.height = 16}));
  }
  if (shared) children.push_back(sharedDeviceInfo(texts));

  // Computed anew on each build. _card relies on this list holding only entries of a known kind.
  const std::vector<ServiceProtocol> protocols = serviceProtocolsWithFiles(service);
  // The "preparing" text is for a service of one's own without files yet. A shared seat has the
  // device card added above instead, so an empty list is no waiting state there.
  if (protocols.empty() && !shared) {
    children.push_back(ui::Container::create(
        {.padding = ui::EdgeInsets::symmetric({.vertical = 24}),
         .child = ui::Text::create({.key = valueKey(ProtocolConfigsPage::kPreparingKey),
                                    .data = texts.tr("protocol_files_preparing"),
                                    .style = style(KorvelPalette::muted, 14),
                                    .textAlign = ui::TextAlign::center})}));
  }
  for (const ServiceProtocol& entry : protocols) children.push_back(_card(service, entry));
  for (VPNProtocolType kind : reinstallRequiredProtocols(service, _catalogIds)) children.push_back(_reinstallCard(kind));
  return children;
}

// serviceProtocolsWithFiles drops Draxo entries, so this card, which has no file rows or buttons,
// is what tells a shared seat's user about that protocol.
ui::WidgetPtr ProtocolConfigsPageState::sharedDeviceInfo(const toolkit::l10n::Localizations& texts) const {
  return ui::Container::create(
      {.key = valueKey(ProtocolConfigsPage::kSharedInfoKey),
       .padding = ui::EdgeInsets::all(16),
       .decoration = ui::BoxDecoration{.color = SettingsColors::card,
                                       .border = ui::Border::all({.color = SettingsColors::blue}),
                                       .borderRadius = ui::BorderRadius::circular(14)},
       .margin = ui::EdgeInsets::only({.bottom = 12}),
       .child = ui::Column::create(
           {.mainAxisSize = ui::MainAxisSize::min,
            .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {ui::Text::create({.data = std::string(displayName(VPNProtocolType::korvelDraxo)),
                                           .style = style(KorvelPalette::white, 16, ui::FontWeight::w600)}),
                         ui::SizedBox::create({.height = 6}),
                         ui::Text::create({.data = texts.tr("shared_vpn_device_profile"),
                                           .style = style(KorvelPalette::muted, 14)})}})});
}

// One protocol's card, from the entry its show-files button fetched once there is one.
ui::WidgetPtr ProtocolConfigsPageState::_card(const ActiveService& service, const ServiceProtocol& given) {
  // The identifier comes from the service's entry, not from the fetched one, so row keys, the
  // lookup and the loading mark stay the same before and after a fetch.
  const std::string identifier = given.identifier();
  const auto loaded = _loadedProtocols.find(identifier);
  // Refers either into _loadedProtocols or to the parameter. It is used only during this call; the
  // handlers below capture copies instead.
  const ServiceProtocol& entry = loaded != _loadedProtocols.end() ? loaded->second : given;
  std::optional<VPNProtocolType> kind = VPNProtocolFactory::typeFromServiceProtocol(entry);
  // The fetched entry may not reveal its kind; the service's entry then decides. That one has
  // passed the filter of serviceProtocolsWithFiles, which keeps only entries with a kind, so *kind
  // can be read below.
  if (!kind) kind = VPNProtocolFactory::typeFromServiceProtocol(given);

  std::vector<ProtocolFileRow> rows;
  std::map<std::string, int> named;
  for (const ProtocolArtifact& artifact : exportableArtifactsForProtocol(entry, *kind)) {
    const std::string exportKey = exportKeyOf(identifier, artifact);
    // Two kinds may come with one file name (an OpenVPN profile and its log form): each row
    // keeps keys of its own.
    const int repeat = named[exportKey]++;
    // If "openvpn" has two files named korvel.ovpn, the first finds repeat 0 and gets the row key
    // "openvpn/korvel.ovpn"; the second finds 1 and gets "openvpn/korvel.ovpn#2". The export key
    // has no suffix, as exportTask reports and compares the plain one.
    ProtocolFileRow row{.exportKey = exportKey,
                        .rowKey = repeat == 0 ? exportKey : exportKey + "#" + std::to_string(repeat + 1),
                        .labelKey = std::string(_fileLabel(artifact)),
                        .type = protocolFileTypeText(ProtocolArtifact::sanitizedFileName(artifact.fileName())),
                        .saving = _exportingKey == exportKey,
                        .importText = configImportText(artifact),
                        .importKey = "config-import-" + identifier + "-" + artifact.kind()};
    // While any save runs, no row of any card gets a handler. The lambda copies the key and the
    // artefact because the loop's list is gone by the time the button is pressed.
    if (!_exportingKey) row.onDownload = [this, exportKey, artifact] { _export(exportKey, {artifact}).ignore(); };
    rows.push_back(std::move(row));
  }

  // The show-files button appears only while there is something left to fetch: the service's entry
  // lists artefact kinds and no fetched entry is stored. The WireGuard entry made from a legacy
  // profile lists none, so it shows its file without a button. loadingFiles is true for the one
  // card whose identifier is being fetched.
  ProtocolFilesCardProps card{
      .identifier = identifier,
      .title = std::string(displayName(*kind)),
      .connectsInApp = serviceProtocolStatus(service, *kind, entry) == ServiceProtocolStatus::ready,
      .blockWarning = providersOftenBlock(*kind),
      .showFilesButton = !given.artefactKinds().empty() && loaded == _loadedProtocols.end(),
      .loadingFiles = _loadingIdentifier == identifier,
      .files = std::move(rows),
  };
  // One fetch at a time for the whole page: during it all cards lose this handler, not just the
  // loading one. The entry is copied because content's list ends with the build.
  if (!_loadingIdentifier) card.onShowFiles = [this, given] { _loadFiles(self(), given).ignore(); };
  return ProtocolFilesCard::create(std::move(card));
}

ui::WidgetPtr ProtocolConfigsPageState::_reinstallCard(VPNProtocolType kind) const {
  return ProtocolReinstallCard::create({.backendName = std::string(backendName(kind)), .title = std::string(displayName(kind))});
}

std::string_view ProtocolConfigsPageState::_fileLabel(const ProtocolArtifact& artifact) {
  return protocolFileLabelKey(artifact.kind());
}

// Reads the context and the page's service, so callers first make sure the page is still mounted.
// Where no messenger is found, the message is dropped silently.
void ProtocolConfigsPageState::showNotice(std::string text, std::string reason, std::string severity) {
  ui::SnackBarMessengerState* messenger = ui::SnackBarMessenger::maybeOf(context());
  if (messenger == nullptr) return;
  // Put together before reason and text are moved away below. A failed fetch with the message
  // "Timeout" gives "operation_failed:Timeout".
  std::string identity = reason + ":" + text;
  messenger
      ->showSnackBar({.content = NoticeImpression::create({.reason = std::move(reason),
                                                            .severity = std::move(severity),
                                                            .presentation = "snackbar",
                                                            .screen = ProtocolConfigsPage::kScreenName,
                                                            .identity = std::move(identity),
                                                            .serviceId = widget().props.service->id(),
                                                            .child = ui::Text::create({.data = std::move(text)})})})
      .ignore();
}

// Once, as the page opens.
Task<> ProtocolConfigsPageState::_loadCatalog(std::shared_ptr<ProtocolConfigsPageState> self) {
  const std::weak_ptr<ProtocolConfigsPageState> weak = self;
  // Without this reset the coroutine's own parameter would keep a closed page's state in memory
  // until the catalogue answers.
  self.reset();
  const Future<DataOrFailure<VpnProtocolCatalog>> loading = getProtocolCatalog();
  const DataOrFailure<VpnProtocolCatalog> answer = co_await loading;
  self = weak.lock();
  // A failed read leaves the set as it was: empty, so no reinstall card.
  if (!self || !self->mounted() || !answer.isSuccess()) co_return;
  // A successful answer without data counts as an empty catalogue.
  const std::vector<VpnProtocolDefinition> definitions =
      answer.data() ? answer.data()->canonicalProtocols() : std::vector<VpnProtocolDefinition>{};
  self->setState([&] { self->_catalogIds = catalogAvailableIds(definitions); });
}

Task<> ProtocolConfigsPageState::exportTask(std::shared_ptr<ProtocolConfigsPageState> self, std::string exportKey,
                                            std::vector<ProtocolArtifact> artifacts) {
  // The missing handlers do not suffice as a lock: _export is public, and a row built before the
  // rebuild still has its handler. A second save ends here without an event or a notice, and its
  // future is ready at once.
  if (self->_exportingKey) co_return;
  // Set before the first co_await, so on the single event loop no other save can start between the
  // test and this line.
  self->setState([&] { self->_exportingKey = exportKey; });
  const ProtocolArtifactExporter* exporter = self->exporter();
  // Copied now because the event below is sent even if the page, and its widget with it, has gone.
  const std::string serviceId = self->widget().props.service->id();
  const std::weak_ptr<ProtocolConfigsPageState> weak = self;
  self.reset();

  // Must be read before the next line moves the artefacts away. An empty list gives an empty
  // string, which the event reports as null.
  const std::string firstKind = artifacts.empty() ? std::string() : artifacts.front().kind();
  Task<ArtifactExportResult> saving = exported(exporter, std::move(artifacts));
  const ArtifactExportResult result = co_await saving;
  // Sent before the page is looked up again, so a save that outlives the page is still reported.
  // The protocol is the part before the first "/": "wireguard/korvel.conf" gives "wireguard", and
  // a key without "/" is reported whole.
  AppActionEvents::send("config_exported", {{"service_id", serviceId},
                                            {"protocol", exportKey.substr(0, exportKey.find('/'))},
                                            {"kind", firstKind.empty() ? json::Json() : json::Json(firstKind)},
                                            {"status", std::string(artifactExportStatusName(result.status))}});

  self = weak.lock();
  // A page closed meanwhile keeps nothing of the save and shows nothing.
  if (!self || !self->mounted()) co_return;
  // Clears the lock for every status, so a failed save can be tried again.
  self->setState([&] { self->_exportingKey.reset(); });
  // Serves as translation key and as the notice's reason, which therefore does not vary with the
  // language.
  const std::string messageKey(artifactExportMessageKey(result.status));
  const bool failed = result.status == ArtifactExportStatus::unavailable || result.status == ArtifactExportStatus::invalid;
  self->showNotice(self->tr(messageKey), messageKey, failed ? "error" : "info");
}

Task<> ProtocolConfigsPageState::_loadFiles(std::shared_ptr<ProtocolConfigsPageState> self, ServiceProtocol entry) {
  // The same lock as in exportTask, here for all cards together: a fetch for a second protocol is
  // ignored, not queued.
  if (self->_loadingIdentifier) co_return;
  const std::string identifier = entry.identifier();
  self->setState([&] { self->_loadingIdentifier = identifier; });
  // Noted before the request so that a change of account during the wait can be seen: if it is 4
  // here and 5 when the answer comes, the answer is dropped.
  const int revision = MyAPI::accountRevision().value();
  // Kept in the coroutine's frame until the fetch ends. If the operation is a lambda coroutine,
  // its captures live in this object and not in the task it returns.
  const ServiceConfigurationFetch fetch = self->fetchOperation();
  // The page's own pointer may be gone after the wait; this copy still names the service that was
  // asked for in the event.
  const ActiveServicePtr service = self->widget().props.service;
  const std::weak_ptr<ProtocolConfigsPageState> weak = self;
  self.reset();

  Task<ConfigurationAnswer> fetching = guarded(fetch(service, identifier, GetServiceConfigurationArgs{.includeQr = true}));
  const ConfigurationAnswer answer = co_await fetching;
  // Reports failures too, and comes before the checks on page and account, so those early returns
  // do not hide a request.
  AppActionEvents::send("config_files_requested",
                        {{"service_id", service->id()}, {"protocol", identifier}, {"ok", answer.isSuccess()}});

  self = weak.lock();
  if (!self || !self->mounted()) co_return;
  // Files fetched for an account that is gone are not shown; the buttons stay disabled.
  if (MyAPI::accountRevision().value() != revision) co_return;
  // One setState clears the loading mark and stores the files, so a single rebuild shows both
  // changes.
  self->setState([&] {
    self->_loadingIdentifier.reset();
    // A success may still come without data or with a null service; then nothing is stored and the
    // card keeps its button.
    if (answer.isSuccess() && answer.data() && *answer.data()) {
      // Stores every entry of the answer, not just the requested one, so other cards can receive
      // their files as well. An entry fetched before is replaced.
      for (const ServiceProtocol& fetched : (*answer.data())->serviceProtocols()) {
        self->_loadedProtocols.insert_or_assign(fetched.identifier(), fetched);
      }
    }
  });
  if (!answer.isSuccess()) {
    const std::string message = answer.message()->empty() ? self->tr("unexpected_error") : *answer.message();
    self->showNotice(message, "operation_failed", "error");
  }
}

}  // namespace korvel::app::detail
