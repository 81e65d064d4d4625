#pragma once

// The building blocks of the gift screens. None calls the backend; what their callbacks do is
// the pages' concern. A button without its press action is disabled.
//
// GiftSection: a full-width rounded card (dark fill, thin border) with the given inner
// spacing; a title, when given, in bold above the child.
// GiftPrimaryButton: a full-width filled button, 54 high; while busy disabled, with a small
// white spinner in place of its content; else the optional icon and the label (one line,
// ellipsis), centred.
// GiftGhostButton: a full-width text button, 48 high, the label in the given colour.
// GiftNote: a full-width rounded box tinted with the colour (10%, border 35%), holding the
// icon and the text in that colour.
// GiftCopyToMeTile: a checkbox showing the value and "gift_delivery_copy_me"; a tap anywhere
// on the row asks for the opposite value, the checkbox for its own new value.
// GiftPendingRowActions: for a gift not paid yet, Pay ("gift_pay_button", filled,
// "gift-row-pay-<id>") and Delete ("gift_delete_button", outlined, "gift-row-delete-<id>")
// side by side, both disabled while busy.
//
//   GiftSection::create({.title = tr("gift_hub_title"), .child = list});
//   GiftPrimaryButton::create({.label = tr("gift_pay_button"), .onPressed = pay, .busy = paying});
//   GiftPendingRowActions::create({.giftId = 7, .onPay = pay, .onDelete = drop, .busy = false});

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/foundation/edge_insets.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct GiftSectionProps {
  toolkit::ui::KeyRef key;
  std::optional<std::string> title;
  toolkit::ui::WidgetPtr child;
  toolkit::ui::EdgeInsets padding = toolkit::ui::EdgeInsets::all(16);
};

class GiftSection final : public toolkit::ui::PropsWidget<GiftSection, toolkit::ui::StatelessWidget, GiftSectionProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct GiftPrimaryButtonProps {
  toolkit::ui::KeyRef key;
  std::string label;
  std::function<void()> onPressed;
  std::optional<toolkit::ui::IconData> icon;
  bool busy = false;
};

class GiftPrimaryButton final
    : public toolkit::ui::PropsWidget<GiftPrimaryButton, toolkit::ui::StatelessWidget, GiftPrimaryButtonProps> {
 public:
  static constexpr double kHeight = 54;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct GiftGhostButtonProps {
  toolkit::ui::KeyRef key;
  std::string label;
  std::function<void()> onPressed;
  toolkit::ui::Color color{0xFFA9C4FF};
};

class GiftGhostButton final
    : public toolkit::ui::PropsWidget<GiftGhostButton, toolkit::ui::StatelessWidget, GiftGhostButtonProps> {
 public:
  static constexpr double kHeight = 48;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct GiftNoteProps {
  toolkit::ui::KeyRef key;
  std::string text;
  toolkit::ui::IconData icon;
  toolkit::ui::Color color{0xFFA9C4FF};
};

class GiftNote final : public toolkit::ui::PropsWidget<GiftNote, toolkit::ui::StatelessWidget, GiftNoteProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct GiftCopyToMeTileProps {
  toolkit::ui::KeyRef key;
  bool value = false;
  std::function<void(bool)> onChanged;
};

class GiftCopyToMeTile final
    : public toolkit::ui::PropsWidget<GiftCopyToMeTile, toolkit::ui::StatelessWidget, GiftCopyToMeTileProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct GiftPendingRowActionsProps {
  toolkit::ui::KeyRef key;
  long long giftId = 0;
  std::function<void()> onPay;
  std::function<void()> onDelete;
  bool busy = false;
};

class GiftPendingRowActions final
    : public toolkit::ui::PropsWidget<GiftPendingRowActions, toolkit::ui::StatelessWidget, GiftPendingRowActionsProps> {
 public:
  static std::string payKey(long long giftId) { return "gift-row-pay-" + std::to_string(giftId); }
  static std::string deleteKey(long long giftId) { return "gift-row-delete-" + std::to_string(giftId); }
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
