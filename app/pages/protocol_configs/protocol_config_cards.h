#pragma once

// The cards of the configuration files page, drawn from what the page's state decided:
//
// ProtocolFilesCard (key "protocol-files-<identifier>"): a folder icon and the protocol's
// name; a status line, green "protocol_connect_in_app" when the app itself connects the
// protocol here, else "protocol_external_client"; for protocols that providers often block,
// a warning box ("protocol-ru-router-warning-<identifier>"); a show-files button
// ("load-files-<identifier>", a spinner inside while this protocol's files are fetched,
// disabled while any fetch runs); then one row per file ("protocol-file-<row key>"): what
// the file is, its type below, and at the end a spinner ("saving-artifact-<row key>")
// while this file is saved, else a download button ("download-artifact-<row key>",
// tooltip "download_artifacts", disabled while any file is saved). A file that an outside
// client imports as text has the copy-and-import actions under its row.
//
// ProtocolReinstallCard (key "protocol-reinstall-<backend name>"): a protocol the service
// lacks until it is reinstalled, dimmed, with a lock icon, its name and
// "protocol_status_reinstall_required"; it does nothing.
//
//   ProtocolFilesCard::create({.identifier = "wireguard", .title = "WireGuard", .files = rows})
//   ProtocolReinstallCard::create({.backendName = "hysteria", .title = "Hysteria 2"})

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct ProtocolFileRow {
  // The protocol's identifier, "/" and the file's safe name; the keys of the row and its
  // controls end in it (and in "#" and a number for a second file of the same name).
  std::string exportKey;
  std::string rowKey;
  // The translation key of what the file is, and its type ("CONF").
  std::string labelKey;
  std::string type;
  // This very file is being saved.
  bool saving = false;
  // Empty: the download button is disabled.
  std::function<void()> onDownload;
  // The text an outside client imports by copy, and the key of its actions.
  std::optional<std::string> importText;
  std::string importKey;
};

struct ProtocolFilesCardProps {
  toolkit::ui::KeyRef key;
  std::string identifier;
  std::string title;
  bool connectsInApp = false;
  bool blockWarning = false;
  // The show-files button is shown, its protocol's fetch runs, and its action (empty:
  // disabled).
  bool showFilesButton = false;
  bool loadingFiles = false;
  std::function<void()> onShowFiles;
  std::vector<ProtocolFileRow> files;
};

class ProtocolFilesCard final
    : public toolkit::ui::PropsWidget<ProtocolFilesCard, toolkit::ui::StatelessWidget, ProtocolFilesCardProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct ProtocolReinstallCardProps {
  toolkit::ui::KeyRef key;
  std::string backendName;
  std::string title;
};

class ProtocolReinstallCard final
    : public toolkit::ui::PropsWidget<ProtocolReinstallCard, toolkit::ui::StatelessWidget, ProtocolReinstallCardProps> {
 public:
  static constexpr double kOpacity = 0.55;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
