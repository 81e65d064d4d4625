/*
 * Runs a modal form that asks for one routing target and a destination, and completes with both or
 * with none. The state keeps the text controller, the chosen service id and the last error key,
 * and build turns these into widgets. Save and the field's own submit action both go through
 * submit, which either stores an error key and stays open or closes the route with a
 * RuleFormResult inside a std::any. showRuleFormDialog unpacks that value, so the type put in at
 * close and the type asked for there must stay the same.
 */
#include "app/widgets/relay_rules/rule_form_dialog.h"

#include <any>
#include <memory>
#include <utility>

#include "app/services/split_tunnel/validation/relay_rule_validation.h"
#include "app/widgets/buttons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/notice_impression.h"
#include "app/widgets/relay_rules/relay_choice_rows.h"
#include "app/widgets/relay_rules/relay_dialog_close.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/surfaces/alert_dialog.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/navigation/dialog_route.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::KeyRef key(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

ui::TextStyle face(double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w500) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

class RuleFormDialogState final : public ui::State<RuleFormDialog> {
 public:
  // Seeds the form from the rule being edited, outside build, so rebuilds keep what the user has
  // typed and chosen since. Without a rule the field starts empty and the destination stays none,
  // which means direct.
  void initState() override {
    const std::optional<RelayRoutingRule>& existing = widget().props.existing;
    _controller = std::make_shared<ui::TextEditingController>(existing ? existing->target : std::string());
    // Only the service id is read, not the rule's destinationType. An id such as 9999 that matches
    // no offered service is kept, so an untouched save returns 9999 instead of turning the rule
    // into a direct one.
    if (existing) _selectedDestination = existing->destinationServiceId;
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const RuleFormDialogProps& props = widget().props;
    // Autocorrect and suggestions are off because a silently changed letter could still make a
    // valid, but different, host name.
    ui::WidgetList content{ui::TextField::create({.key = key(RuleFormDialog::kTargetFieldKey),
                                                  .controller = _controller,
                                                  .decoration = {.hintText = texts.tr("split_tunnel_rule_target_hint"),
                                                                 .fillColor = KorvelPalette::darkSurface},
                                                  .style = face(15, KorvelPalette::white),
                                                  .autocorrect = false,
                                                  .enableSuggestions = false,
                                                  .keyboardType = ui::TextInputType::url,
                                                  .onSubmitted = [this](const std::string&) { submit(); }})};
    // One key serves as the reported reason, the notice identity and the lookup for the shown
    // text, so a report carries relay_rule_error_empty while the user reads the translated
    // sentence.
    if (_errorKey) {
      content.push_back(ui::SizedBox::create({.height = 6}));
      content.push_back(NoticeImpression::create(
          {.reason = *_errorKey,
           .severity = "error",
           .presentation = "field",
           .identity = *_errorKey,
           .child = ui::Text::create({.key = key(RuleFormDialog::kErrorKey),
                                      .data = texts.tr(*_errorKey),
                                      .style = face(12, KorvelPalette::warning)})}));
    }
    content.push_back(ui::SizedBox::create({.height = 16}));
    content.push_back(ui::Text::create(
        {.data = texts.tr("split_tunnel_rule_destination_label"), .style = face(13, KorvelPalette::muted, ui::FontWeight::w600)}));
    content.push_back(ui::SizedBox::create({.height = 6}));
    // The returned rows live until the loop ends, so each widget can be moved out of them.
    for (ui::WidgetPtr& row : relayDestinationRows({.keyPrefix = RuleFormDialog::kDestinationPrefix,
                                                    .destinations = props.destinations,
                                                    .labelOf = props.labelOf,
                                                    .selected = _selectedDestination,
                                                    .directLabel = texts.tr("split_tunnel_direct"),
                                                    .onSelected = [this](std::optional<std::string> id) {
                                                      // The id is captured by reference and moved from,
                                                      // which relies on setState running its callback
                                                      // before it returns.
                                                      setState([&] { _selectedDestination = std::move(id); });
                                                    }})) {
      content.push_back(std::move(row));
    }

    return ui::AlertDialog::create({
        .title = ui::Text::create({.data = texts.tr(props.existing ? "split_tunnel_edit_rule" : "split_tunnel_add_rule"),
                                   .style = face(19, KorvelPalette::white, ui::FontWeight::w700)}),
        .content = ui::SingleChildScrollView::create(
            {.child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                          .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                          .children = std::move(content)})}),
        .actions = {SecondaryTextButton::create({.key = key(RuleFormDialog::kCancelKey),
                                                 .label = texts.tr("cancel"),
                                                 .onPressed = [this] { closeRelayDialog(this->context(), {}); }}),
                    PrimaryTextButton::create({.key = key(RuleFormDialog::kSaveKey),
                                               .label = texts.tr("save"),
                                               .onPressed = [this] { submit(); },
                                               .width = 120,
                                               .height = 44,
                                               .fontSize = 14})},
        .backgroundColor = KorvelPalette::darkSurface,
    });
  }

 private:
  // A valid target closes the form with its stored form and the chosen destination; an
  // invalid one shows its error under the field until the next save.
  void submit() {
    // Once the form has left the tree, neither setState nor context() may be used, so a late
    // submit does nothing.
    if (!mounted()) return;
    const RelayRuleValidation checked = RelayRoutingRuleValidator::validate(_controller->text());
    // Both optionals are checked before they are dereferenced below; a result marked valid but
    // lacking a normalized target or a type counts as an error too. An empty errorKey falls back
    // to the general one, so the line under the field has a text to look up.
    if (!checked.isValid || !checked.normalized || !checked.targetType) {
      const std::string error = checked.errorKey.empty() ? std::string("relay_rule_error_invalid") : checked.errorKey;
      setState([&] { _errorKey = error; });
      return;
    }
    closeRelayDialog(context(), std::any(RuleFormResult{.target = *checked.normalized,
                                                   .targetType = *checked.targetType,
                                                   .destinationServiceId = _selectedDestination}));
  }

  std::shared_ptr<ui::TextEditingController> _controller;
  // None stands for direct, so it cannot also mean that nothing was chosen yet.
  std::optional<std::string> _selectedDestination;
  std::optional<std::string> _errorKey;
};

}  // namespace

std::shared_ptr<ui::StateBase> RuleFormDialog::createState() const { return std::make_shared<RuleFormDialogState>(); }

toolkit::async::Future<std::optional<RuleFormResult>> showRuleFormDialog(ui::BuildContext& context,
                                                                         RuleFormDialogProps props) {
  // The builder owns its props because it can run after this function has returned, and more than
  // once; each run therefore creates the dialog from them without moving them out. The empty any
  // passed by Cancel comes out of routeResultAs as none.
  return ui::showDialog(context, {.builder = [props = std::move(props)](ui::BuildContext&) {
                                    return RuleFormDialog::create(props);
                                  }})
      .then([](const std::any& result) { return ui::routeResultAs<RuleFormResult>(result); });
}

}  // namespace korvel::app
