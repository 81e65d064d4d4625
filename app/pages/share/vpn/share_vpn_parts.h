#pragma once

// The pieces the share-VPN page is drawn from, each built from what it shows and the action
// it runs (none: disabled). The page (share_vpn_page.h) puts them in order.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/models/service_share.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app::share_vpn {

namespace keys {
inline constexpr const char* kPage = "share-vpn-page";
inline constexpr const char* kSharedNotice = "shared-private-account";
inline constexpr const char* kScopeSwitch = "share-scope-switch";
// Followed by the scope's wire name.
inline constexpr const char* kScopeTabPrefix = "share-scope-";
inline constexpr const char* kLinkCard = "share-link-card";
inline constexpr const char* kQr = "share-qr";
inline constexpr const char* kUrl = "share-url";
inline constexpr const char* kRetry = "share-retry";
inline constexpr const char* kCreating = "share-creating";
inline constexpr const char* kNotice = "share-message";
inline constexpr const char* kError = "share-error";
inline constexpr const char* kSend = "share-send-link";
inline constexpr const char* kCopy = "share-copy-link";
inline constexpr const char* kEmail = "share-invite-email";
inline constexpr const char* kEmailForm = "share-email-form";
inline constexpr const char* kEmailField = "share-email-field";
inline constexpr const char* kEmailCancel = "share-email-cancel";
inline constexpr const char* kEmailSend = "share-email-send";
inline constexpr const char* kFooter = "share-open-manage";
inline constexpr const char* kServiceHeader = "share-service-header";
}  // namespace keys

inline constexpr double kQrSide = 168;

namespace ShareVpnColors {
inline constexpr toolkit::ui::Color notice{0xFF34C77B};
inline constexpr toolkit::ui::Color error{0xFFFF6B6B};
}  // namespace ShareVpnColors

// The location, large and centred, and the IPv4 address under it when there is one.
toolkit::ui::WidgetPtr serviceHeader(const std::string& location, const std::optional<std::string>& ipv4);
// The two scope tabs; the selected one highlighted (160 ms fade). Remote-focusable.
toolkit::ui::WidgetPtr scopeSwitch(const toolkit::l10n::Localizations& texts, ShareScope selected,
                                   std::function<void(ShareScope)> onScope);

struct LinkCardParts {
  bool creating = false;
  // `_url` of the page; empty: the error form.
  std::string url;
  std::optional<std::string> error;
  std::function<void()> onRetry;
};
toolkit::ui::WidgetPtr linkCard(const toolkit::l10n::Localizations& texts, const LinkCardParts& parts);

// A full-width note in a colour.
toolkit::ui::WidgetPtr note(const std::string& text, toolkit::ui::Color color, const char* key);
// The filled share button.
toolkit::ui::WidgetPtr primaryButton(const std::string& label, std::function<void()> onPressed);
// An outlined button with an icon.
toolkit::ui::WidgetPtr secondaryButton(toolkit::ui::IconData icon, const char* key, const std::string& label,
                                       std::function<void()> onPressed);

struct EmailFormParts {
  std::shared_ptr<toolkit::ui::TextEditingController> controller;
  bool sending = false;
  std::function<void()> onCancel;
  std::function<void()> onSend;
};
toolkit::ui::WidgetPtr emailForm(const toolkit::l10n::Localizations& texts, const EmailFormParts& parts);

// "share_manage_count" with the used count once loaded, else "share_manage", and a chevron.
toolkit::ui::WidgetPtr usageFooter(const toolkit::l10n::Localizations& texts, std::optional<std::int64_t> used,
                                   std::function<void()> onTap);

}  // namespace korvel::app::share_vpn
