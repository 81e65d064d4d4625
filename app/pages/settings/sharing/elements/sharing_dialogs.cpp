// The sharing page's code entry dialog and its speed-limit service sheet.

#include <any>
#include <memory>
#include <utility>

#include "app/pages/settings/sharing/elements/sharing_elements.h"
#include "app/pages/settings/sharing/elements/sharing_dialogs.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "lib/text/trim.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/surfaces/alert_dialog.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/bottom_sheet.h"
#include "platform/toolkit/ui/widgets/navigation/dialog_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// The key is the only property, and showShareCodeDialog leaves it unset.
struct CodeDialogProps {
  ui::KeyRef key;
};

// The widget carries no result and no callback. The typed text lives in CodeDialogState and leaves
// through the navigator's pop, which completes the future that showShareCodeDialog returned.
class CodeDialog final : public ui::PropsWidget<CodeDialog, ui::StatefulWidget, CodeDialogProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<ui::StateBase> createState() const override;
};

class CodeDialogState final : public ui::State<CodeDialog> {
 public:
  // The state creates the controller and so must dispose of it. The text is read before the pop,
  // while the controller is still in use.
  void dispose() override { _code->dispose(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    // The button handlers are held by widgets that this state builds, so they take it weakly and
    // don't prolong its life.
    std::weak_ptr<CodeDialogState> weak = std::static_pointer_cast<CodeDialogState>(shared_from_this());
    // Shared by both buttons: false cancels, true sends the text. The mounted check makes a late
    // tap do nothing once the dialog is gone; otherwise its pop could close the page underneath.
    auto close = [weak](bool send) {
      auto me = weak.lock();
      if (!me || !me->mounted()) return;
      if (!send) {
        // Popping without a value is what tells cancelling apart from sending an empty code.
        ui::Navigator::of(me->context()).pop();
        return;
      }
      // The value must be a std::string inside the std::any, since the opener reads it back as
      // exactly that type. "  AB12 " is sent as "AB12"; a field with only spaces sends an empty
      // string, which is still an answer and not a cancel, so the caller has to handle it.
      ui::Navigator::of(me->context()).pop(std::any(std::string(text::trimUnicodeSpace(me->_code->text()))));
    };
    return ui::AlertDialog::create(
        {.key = sharingKey("sharing-code-dialog"),
         .title = ui::Text::create({.data = texts.tr("sharing_enter_code")}),
         .content = ui::TextField::create({.key = sharingKey("sharing-code-field"),
                                           .controller = _code,
                                           .decoration = {.hintText = texts.tr("sharing_code_hint")},
                                           .autofocus = true}),
         .actions = {ui::TextButton::create({.key = sharingKey("sharing-code-cancel"),
                                             .onPressed = [close] { close(false); },
                                             .child = ui::Text::create({.data = texts.tr("cancel")})}),
                     ui::TextButton::create({.key = sharingKey("sharing-code-ok"),
                                             .onPressed = [close] { close(true); },
                                             .child = ui::Text::create({.data = texts.tr("continue")})})}});
  }

 private:
  // Kept in the state and not made in build, so a rebuild of the dialog does not lose what was
  // typed.
  std::shared_ptr<ui::TextEditingController> _code = std::make_shared<ui::TextEditingController>();
};

// Defined down here because make_shared needs the complete CodeDialogState, which is declared
// after the widget.
std::shared_ptr<ui::StateBase> CodeDialog::createState() const { return std::make_shared<CodeDialogState>(); }

ui::TextStyle rowText(double size, ui::Color color, ui::FontWeight weight) {
  return ui::TextStyle{.color = color, .fontFamily = std::string(KorvelPalette::kFontFamily), .fontSize = size, .fontWeight = weight};
}

// The id serves twice: for "abc" the row's key is "sharing-speed-pick-abc" and a tap pops "abc".
// It is copied into the handler because choice is only a reference to an element of the list. Ids
// should differ, or two rows would share a key.
ui::WidgetPtr choiceRow(ui::BuildContext& sheet, const SpeedLimitServiceChoice& choice) {
  // Looked up from the sheet's own context, so the pop closes the sheet and delivers the id as its
  // result.
  ui::NavigatorState* navigator = &ui::Navigator::of(sheet);
  const std::string id = choice.serviceId;
  // Expanded gives the text column the width left between the two icons. This keeps the chevron at
  // the right edge and lets a long title end in an ellipsis; the subtitle has no line limit and
  // may wrap.
  return pressable(
      {.onPressed = [navigator, id] { navigator->pop(std::any(id)); }, .ringRadius = 12},
      ui::Padding::create(
           {.key = sharingKey("sharing-speed-pick-" + id),
            .padding = ui::EdgeInsets::symmetric({.horizontal = 6, .vertical = 10}),
            .child = ui::Row::create(
                {.children = {ui::Icon::create({.icon = AppIcons::server, .size = 22, .color = KorvelPalette::caption}),
                              ui::SizedBox::create({.width = 12}),
                              ui::Expanded::create({.child = ui::Column::create(
                                                        {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                         .children = {ui::Text::create({.data = choice.title,
                                                                                        .style = rowText(15, KorvelPalette::white, ui::FontWeight::w600),
                                                                                        .maxLines = 1,
                                                                                        .overflow = ui::TextOverflow::ellipsis}),
                                                                      ui::Text::create({.data = choice.subtitle,
                                                                                        .style = rowText(12.5, KorvelPalette::muted, ui::FontWeight::w500)})}})}),
                              ui::Icon::create({.icon = ui::Icons::chevronRight, .size = 22, .color = KorvelPalette::muted})}})}));
}

}  // namespace

// The route's answer is untyped, so then() turns it into an optional string. A dialog closed
// without a value, by cancel or by dismissal, ends up as none.
toolkit::async::Future<std::optional<std::string>> showShareCodeDialog(ui::BuildContext& context) {
  return ui::showDialog(context, {.builder = [](ui::BuildContext&) -> ui::WidgetPtr { return CodeDialog::create({}); }})
      .then([](const std::any& answer) { return ui::routeResultAs<std::string>(answer); });
}

toolkit::async::Future<std::optional<std::string>> showSpeedLimitServicePicker(ui::BuildContext& context,
                                                                               std::vector<SpeedLimitServiceChoice> choices) {
  // The list is moved into the builder, which runs after this function has returned and may run
  // again on a rebuild. For that reason the rows below read the choices by reference and never
  // move out of them.
  return ui::showModalBottomSheet(
             context, {.builder = [choices = std::move(choices)](ui::BuildContext& sheet) -> ui::WidgetPtr {
                         const toolkit::l10n::Localizations& texts = ui::Localizations::of(sheet);
                         // The title is the first row, so an empty list still opens a sheet, with
                         // the title alone and nothing to pick.
                         ui::WidgetList rows{sectionTitle(texts.tr("speed_limit_pick_vpn"))};
                         for (const SpeedLimitServiceChoice& choice : choices) rows.push_back(choiceRow(sheet, choice));
                         // The column takes its minimum height, so the sheet is only as tall as
                         // its rows, while stretch makes each row as wide as the sheet.
                         return ui::Padding::create(
                             {.key = sharingKey("sharing-speed-pick-vpn"),
                              .padding = ui::EdgeInsets::fromLTRB(20, 16, 20, 20),
                              .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                           .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                           .children = std::move(rows)})});
                       },
                       .backgroundColor = KorvelPalette::darkSurface})
      .then([](const std::any& answer) { return ui::routeResultAs<std::string>(answer); });
}

}  // namespace korvel::app
