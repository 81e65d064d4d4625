#include "app/pages/settings/tv_consoles/address_row.h"

#include <memory>

#include "app/widgets/korvel_palette.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/painting/font_registry.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/focus/focus_node.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;

namespace {

// The content-copy glyph of the icon font.
const ui::IconData kCopyIcon{0xe14d};

class AddressRowState final : public ui::State<AddressRow> {
 public:
  void initState() override {
    _value = std::make_shared<ui::TextEditingController>(widget().props.value);
    _family = AddressRow::monospaceFamily();
  }

  void didUpdateWidget(const AddressRow& old) override {
    if (old.props.value != widget().props.value) _value->setText(widget().props.value);
  }

  void dispose() override {
    _valueFocus->dispose();
    _value->dispose();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const auto& texts = ui::Localizations::of(context);
    const AddressRowProps& p = widget().props;
    return ui::Container::create(
        {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(14, 4, 4, 4)),
         .decoration = ui::BoxDecoration{
             .border = ui::Border::all(ui::BorderSide{.color = KorvelPalette::muted.withOpacity(0.35), .width = 1}),
             .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(12))},
         .margin = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.vertical = 4})),
         .child = ui::Row::create({.children = {
             ui::SizedBox::create({.width = 112,
                                   .child = ui::Text::create({.data = p.label,
                                                              .style = ui::TextStyle{.color = KorvelPalette::muted,
                                                                                     .fontSize = 12,
                                                                                     .fontWeight = ui::FontWeight::w700}})}),
             ui::SizedBox::create({.width = 8}),
             ui::Expanded::create({.child = ui::EditableText::create({
                                       .controller = _value,
                                       .focusNode = _valueFocus,
                                       .style = ui::TextStyle{.color = KorvelPalette::white,
                                                              .fontFamily = _family,
                                                              .fontSize = 15,
                                                              .fontWeight = ui::FontWeight::w600},
                                       .cursorColor = KorvelPalette::caption,
                                       .selectionColor = KorvelPalette::accent.withOpacity(0.45),
                                       .readOnly = true,
                                       .autocorrect = false,
                                       .enableSuggestions = false,
                                   })}),
             TvFocusRing::create({.borderRadius = AddressRow::kCopyRingRadius,
                                  .child = ui::IconButton::create({.icon = kCopyIcon,
                                                                   .onPressed = p.onCopy,
                                                                   .iconSize = 20,
                                                                   .size = 2 * AddressRow::kCopyRingRadius,
                                                                   .color = KorvelPalette::caption,
                                                                   .tooltip = texts.tr("copy"),
                                                                   .semanticLabel = texts.tr("copy")})}),
         }})});
  }

 private:
  std::shared_ptr<ui::TextEditingController> _value;
  std::string _family;
  ui::FocusNodePtr _valueFocus = std::make_shared<ui::FocusNode>(
      ui::FocusNode::Options{.debugLabel = "AddressRow value", .skipTraversal = true});
};

}  // namespace

std::string AddressRow::monospaceFamily() {
  const std::shared_ptr<const ui::FontRegistry> fonts = ui::FontRegistry::current();
  for (const char* family : {"Consolas", "Cascadia Mono", "DejaVu Sans Mono", "Noto Sans Mono", "Liberation Mono"}) {
    if (fonts && fonts->hasFamily(family)) return family;
  }
  return "monospace";
}

std::shared_ptr<ui::StateBase> AddressRow::createState() const { return std::make_shared<AddressRowState>(); }

}  // namespace korvel::app::detail
