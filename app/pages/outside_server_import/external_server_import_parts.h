#pragma once

// The outside-server import page's parts: the confirmation card with the server's address,
// the link card with its field, and the error texts. Each is drawn from what the page state
// hands it; none keeps state of its own.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app::external_server_import {

struct ConfirmCardParts {
  std::string host;
  bool busy = false;
  // Shown while the link field is hidden: the control that brings it.
  bool showChangeLink = false;
  std::function<void()> onAdd;
  std::function<void()> onChangeLink;
};

// The server's address with the "EXTERNAL" badge, the confirmation text and the add button
// (a loading indicator while busy); the change-link button is inert while busy.
toolkit::ui::WidgetPtr confirmCard(const toolkit::l10n::Localizations& texts, ConfirmCardParts parts);

struct LinkCardParts {
  std::shared_ptr<toolkit::ui::TextEditingController> controller;
  // The site's connect link form shown while the field is empty.
  std::string hint;
  std::optional<std::string> error;
  // With no address to add, a dimmed add button that does nothing.
  bool dimmedAdd = false;
  // Empty while busy: the field's text is not read and the paste button is inert.
  std::function<void(const std::string&)> onChanged;
  std::function<void()> onPaste;
};

// The intro, the link field with its paste button, the error row and the dimmed add button.
toolkit::ui::WidgetPtr linkCard(const toolkit::l10n::Localizations& texts, LinkCardParts parts);

// The refusal of a claim, centred in a box under the confirmation card.
toolkit::ui::WidgetPtr errorBox(const std::string& error);

}  // namespace korvel::app::external_server_import
