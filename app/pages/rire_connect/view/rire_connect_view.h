#pragma once

// The outside-client link page as it is drawn from its state: the frame that picks what the
// body shows, the layouts, and each card. Every builder reads the state and wires its
// controls to the state's operations.
//
// Element keys: the page "rire-connect-page", its scrolling body "rire-connect-scroll";
// "rire-service-selector" with "rire-service-pill-<id>"; "rire-feedback-banner";
// "rire-error-card" with "rire-retry-button"; "rire-hero-card", "rire-badge-x2-active" or
// "rire-badge-1x-active", "rire-hero-hwid-pill", "rire-import-button",
// "rire-copy-link-button", "rire-qr-toggle-button", "rire-qr-panel", "rire-qr-image";
// "rire-routes-matrix-card" with "rire-routes-total-badge", "rire-entry-chip-<code>" and
// "rire-exit-chip-<code>"; "rire-single-location-card"; "rire-upgrade-x2-card" with
// "rire-upgrade-x2-button"; "rire-free-paywall-card" with "rire-free-upgrade-button";
// "rire-devices-card" with "rire-devices-hwid-counter", "rire-devices-empty",
// "rire-device-row-<id>", "rire-device-subtitle-<id>", "rire-unlink-device-<id>",
// "rire-removing-device-<id>"; "rire-security-card" with "rire-rotate-link-button".

#include "app/pages/rire_connect/state/rire_connect_page_state.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app::rire_connect {

namespace ui = toolkit::ui;
using Page = RireConnectPageState;

ui::WidgetPtr buildPage(Page& page, ui::BuildContext& context);

// Frame parts.
ui::WidgetPtr buildServiceSelector(Page& page, ui::BuildContext& context, bool compact);
ui::WidgetPtr buildFeedbackBanner(Page& page);
ui::WidgetPtr buildErrorRetryCard(Page& page);
ui::WidgetPtr buildMobilePaidLayout(Page& page, ui::BuildContext& context, const RireSubLink& link, bool compact);
ui::WidgetPtr buildDesktopPaidLayout(Page& page, ui::BuildContext& context, const RireSubLink& link);

// The hero card with its actions and QR panel.
ui::WidgetPtr buildHeroProfileCard(Page& page, const RireSubLink& link, bool compact, bool wide,
                                   bool hideSubtitleWhenQrOpen = false);
ui::WidgetPtr buildInlineQrPanel(const RireSubLink& link, bool compact);

// Route cards and offers.
ui::WidgetPtr buildRoutesMatrixCard(Page& page, const RireSubLink& link, bool compact);
ui::WidgetPtr buildSingleLocationCard(Page& page, ui::BuildContext& context, bool compact);
ui::WidgetPtr buildUpgradeX2Card(Page& page, bool compact);
ui::WidgetPtr buildFreePaywallContent(Page& page, bool wide);
// The entry city's label: its translated name, or the code upper-cased.
std::string cityChipLabel(Page& page, const std::string& code);
// Whether the x2 upgrade is offered on this link.
bool upgradeOffered(const RireSubLink& link);

// Devices and security.
ui::WidgetPtr buildDevicesCard(Page& page, const RireSubLink& link, bool compact);
ui::WidgetPtr buildDeviceRow(Page& page, const RireSubLink& link, const RireHwidDevice& device, bool compact);
ui::WidgetPtr buildRotateAndCompatibilityCard(Page& page, const RireSubLink& link, bool compact);

}  // namespace korvel::app::rire_connect
