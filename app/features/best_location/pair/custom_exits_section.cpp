/*
 * Draws an editable list of rules, each pairing a country with an exit, and keeps no copy of the
 * rows. Each build reads them afresh from the controller and turns each into two tappable fields
 * and a delete button. Taps on a row carry only its id and a weak pointer to the state, so they
 * look the row up again when they run. A field tap starts a coroutine that waits for the pick
 * sheet and then writes into the row. Edits change the controller's list first and then call
 * onChanged, because the state asks for no rebuild itself.
 */
#include "app/features/best_location/pair/custom_exits_section.h"

#include <memory>
#include <utility>

#include "app/features/best_location/pair/custom_exit_rows.h"
#include "app/features/best_location/pair/location_flag.h"
#include "app/features/best_location/pair/location_texts.h"
#include "app/features/best_location/pair/pick_sheet.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "app/widgets/upper_case.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/painting/path_metrics.h"
#include "platform/toolkit/ui/rendering/effects/custom_painter.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/effects/custom_paint.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Task;

namespace {

const ui::IconData kExpandIcon{0xe5cf};
const ui::IconData kArrowDownIcon{0xe5db};
const ui::IconData kDeleteIcon{0xe872};

ui::TextStyle face(double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w500) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

ui::KeyRef key(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

// Gives a key to a child that is built without one, as the pressable fields and the add tile are
// here; the key sits on a wrapper around them.
ui::WidgetPtr keyed(ui::KeyRef k, ui::WidgetPtr child) {
  return ui::KeyedSubtree::create({.key = std::move(k), .child = std::move(child)});
}

// The add tile's dashed frame.
class DashedFramePainter final : public ui::CustomPainter {
 public:
  explicit DashedFramePainter(ui::Color color) : _color(color) {}
  // The stroke is 1 wide and centred on its path, so the box is inset by 0.5 on each side to keep
  // the whole line inside the size: at width 300 the path runs from 0.5 to 299.5 and the ink from
  // 0 to 300.
  void paint(ui::Canvas& canvas, ui::Size size) const override {
    const ui::RRect box = ui::RRect::fromRectAndRadius(ui::Rect::fromLTWH(0.5, 0.5, size.width - 1, size.height - 1),
                                                       ui::Radius::circular(12));
    canvas.drawPath(ui::dashPath(ui::Path::fromRRect(box), {6, 4}), ui::Paint::stroke(_color, 1));
  }
  // The colour is the painter's only input besides the size, so it alone decides. A new field that
  // affects the drawing has to join this comparison, or a change to it would not be painted. The
  // cast is unchecked and relies on the old painter being of this class.
  bool shouldRepaint(const ui::CustomPainter& old) const override {
    return static_cast<const DashedFramePainter&>(old)._color != _color;
  }

 private:
  ui::Color _color;
};

// What one picker field shows, worked out by ruleRow so that pickerField needs to know nothing of
// rows, countries or latencies.
struct FieldLook {
  // None, or a code that is not two letters, makes the field show the globe.
  std::optional<std::string> flag;
  // None: the field is empty and shows `placeholder`.
  std::optional<std::string> text;
  std::string placeholder;
  // Text after the name, used for the exit's latency; the country field leaves it unset. Without
  // it rightColor has no effect, and without rightColor the text is muted blue.
  std::optional<std::string> right;
  std::optional<ui::Color> rightColor;
};

// Builds one tappable field. Whether look.text is set decides the wording, the text style and the
// border together: an empty field has the accent border to draw the eye, a filled one a faint
// muted border.
ui::WidgetPtr pickerField(ui::KeyRef k, const FieldLook& look, std::function<void()> onTap) {
  // Tests presence, not length: an empty string counts as set and would show a blank field instead
  // of the placeholder.
  const bool set = look.text.has_value();
  ui::WidgetList row = {
      LocationFlag::create({.code = look.flag, .size = 22, .globe = true}),
      ui::SizedBox::create({.width = 10}),
      ui::Expanded::create({.child = ui::Text::create({.data = set ? *look.text : look.placeholder,
                                                       .style = set ? face(14, KorvelPalette::white, ui::FontWeight::w600)
                                                                    : face(14, KorvelPalette::muted),
                                                       .maxLines = 1,
                                                       .overflow = ui::TextOverflow::ellipsis})}),
  };
  if (look.right) {
    row.push_back(ui::SizedBox::create({.width = 8}));
    row.push_back(ui::Text::create({.data = *look.right,
                                    .style = face(13, look.rightColor.value_or(kLatencyMutedBlue), ui::FontWeight::w700),
                                    .maxLines = 1}));
  }
  row.push_back(ui::SizedBox::create({.width = 4}));
  row.push_back(ui::Icon::create({.icon = kExpandIcon, .size = 18, .color = KorvelPalette::muted}));
  ui::WidgetPtr box = ui::Container::create({
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 12})),
      .decoration = ui::BoxDecoration{
          .color = KorvelPalette::base.withOpacity(0.6),
          .border = ui::Border::all(ui::BorderSide{.color = set ? KorvelPalette::muted.withOpacity(0.3) : KorvelPalette::accent,
                                                   .width = 1}),
          .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(10))},
      .height = CustomExitsSection::kFieldHeight,
      .child = ui::Row::create({.children = std::move(row)}),
  });
  // The ring radius repeats the box's corner radius of 10, so the two have to be changed together.
  return keyed(std::move(k), pressable({.onPressed = std::move(onTap), .ringRadius = 10}, std::move(box)));
}

// Tells later() and pick() which of a row's two values a tap is about, so that both fields share
// one path.
enum class Field { country, exit };

// Has no fields of its own: what it shows comes from the widget's props and the controller's rows,
// so nothing here can drift from the list.
class CustomExitsSectionState final : public ui::State<CustomExitsSection> {
 public:
  ui::WidgetPtr build(ui::BuildContext& context) override {
    const auto& texts = ui::Localizations::of(context);
    const CustomExitsSectionProps& p = widget().props;
    ui::WidgetList children = {
        ui::Text::create({.data = texts.tr("best_location_custom_title"),
                          .style = face(16, KorvelPalette::white, ui::FontWeight::w700)}),
        ui::SizedBox::create({.height = 4}),
        ui::Text::create({.data = texts.tr("best_location_custom_hint"), .style = face(12, KorvelPalette::muted)}),
        ui::SizedBox::create({.height = 12}),
    };
    // Without a controller the section still shows its heading and add tile, but no rows, and a
    // tap on the tile then does nothing.
    if (p.controller) {
      // The row reference is good for this loop only. Callbacks made by ruleRow outlive it and
      // therefore keep the id.
      for (const CustomExitRow& row : p.controller->customExitRows()) {
        children.push_back(ruleRow(row, texts));
        children.push_back(ui::SizedBox::create({.height = 10}));
      }
    }
    children.push_back(addTile(texts));
    return ui::Column::create({.key = key(CustomExitsSection::kKey),
                               .mainAxisSize = ui::MainAxisSize::min,
                               .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                               .children = std::move(children)});
  }

 private:
  // Call this after the rows have been edited: the callback is what leads to a rebuild, and that
  // rebuild has to find the finished list. With no callback set the edit stays in the controller,
  // but nothing is redrawn from here.
  void changed() {
    if (widget().props.onChanged) widget().props.onChanged();
  }

  // Makes the tap handler of a field. It holds the state weakly, so a handler kept by the widget
  // tree does not keep the state alive; once the state is gone, the tap does nothing. On a tap the
  // locked pointer is handed to pick(), which then owns a share of the state for as long as it
  // runs.
  std::function<void()> later(Field field, int rowId) {
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    return [weak, field, rowId] {
      if (auto state = std::static_pointer_cast<CustomExitsSectionState>(weak.lock())) {
        Task<void> picking = pick(state, field, rowId);
        // The tap handler cannot wait for the sheet, so the outcome is dropped here; pick() does
        // its own writing and reporting.
        picking.future().ignore();
      }
    };
  }

  // Builds the card of one row: the upper-cased country heading with the delete button, the
  // country field, the "via" line and the exit field. The row's id ends the key of the card and of
  // its three controls, so ids have to be unique within the list.
  ui::WidgetPtr ruleRow(const CustomExitRow& row, const toolkit::l10n::Localizations& texts) {
    const CustomExitsSectionProps& p = widget().props;
    const std::string language = texts.languageCode();
    const std::string id = std::to_string(row.id);

    FieldLook country{.flag = std::nullopt, .text = std::nullopt, .placeholder = texts.tr("best_location_custom_pick_country")};
    // The row stores only a code; its name comes from the offered rule countries. A stored code
    // that is not among them leaves the field on its placeholder while the row keeps the code:
    // with "FR" stored and only "DE" and "NL" offered, the field looks empty.
    for (const RuleCountry& rule : p.ruleCountries) {
      if (row.countryCode && rule.code == *row.countryCode) {
        country.flag = rule.code;
        country.text = rule.name;
        break;
      }
    }
    FieldLook exit{.flag = std::nullopt, .text = std::nullopt, .placeholder = texts.tr("best_location_custom_pick_exit")};
    // The row stores only a package id, looked up in the current outcome, so name and latency
    // follow the latest result. When no location is found the placeholder stays. A location that
    // did not answer still counts as a choice and shows the no-answer text in muted blue.
    if (std::optional<LocationLatency> location = outcomeLocation(p.outcome, row.exitPackageId)) {
      exit.flag = location->country.flag;
      exit.text = locationLabel(*location, language);
      exit.right = latencyText(*location, texts);
      exit.rightColor = latencyColour(*location);
    }

    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    // Copied because the row is a reference into the controller's list, which may have changed by
    // the time the button is pressed.
    const int rowId = row.id;
    ui::WidgetPtr remove = ui::IconButton::create({
        .key = key(CustomExitsSection::kRemoveKeyPrefix + id),
        .icon = kDeleteIcon,
        .onPressed = [weak, rowId] {
          // The press may come after the state has gone, left the tree or lost its controller;
          // each case ends here without an edit. The controller is read from the props at the
          // press, not at the build.
          auto state = std::static_pointer_cast<CustomExitsSectionState>(weak.lock());
          if (!state || !state->mounted() || !state->widget().props.controller) return;
          removeCustomExitRow(state->widget().props.controller->customExitRows(), rowId);
          state->changed();
        },
        .iconSize = 18,
        .size = 32,
        .color = KorvelPalette::muted,
        .tooltip = texts.tr("best_location_custom_remove"),
        .semanticLabel = texts.tr("best_location_custom_remove"),
    });
    ui::WidgetPtr header = ui::Row::create({.children = {
                                                ui::Expanded::create({.child = ui::Text::create({
                                                                          .data = upperCased(texts.tr("best_location_custom_country"), language),
                                                                          .style = face(11, KorvelPalette::muted, ui::FontWeight::w700),
                                                                          .maxLines = 1})}),
                                                remove,
                                            }});
    ui::WidgetPtr via = ui::Padding::create({
        .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.vertical = 6})),
        .child = ui::Row::create({.children = {ui::Icon::create({.icon = kArrowDownIcon, .size = 16, .color = KorvelPalette::muted}),
                                               ui::SizedBox::create({.width = 6}),
                                               ui::Text::create({.data = upperCased(texts.tr("best_location_custom_via"), language),
                                                                 .style = face(11, KorvelPalette::muted, ui::FontWeight::w700),
                                                                 .maxLines = 1})}}),
    });
    // The right padding is only 6, so that the delete button can sit nearer the edge than the
    // fields. These add 6 at their end: in a left-to-right layout they stand 6 + 6 = 12 from the
    // right edge, matching the 12 on the left.
    return ui::Container::create({
        .key = key(CustomExitsSection::kRuleKeyPrefix + id),
        .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(12, 6, 6, 12)),
        .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                        .border = ui::Border::all(ui::BorderSide{.color = KorvelPalette::muted.withOpacity(0.25),
                                                                                 .width = 1}),
                                        .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
        .child = ui::Column::create({
            .mainAxisSize = ui::MainAxisSize::min,
            .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {header,
                         ui::Padding::create({.padding = ui::EdgeInsetsGeometry(ui::EdgeInsetsDirectional::fromSTEB(0, 0, 6, 0)),
                                              .child = pickerField(key(CustomExitsSection::kCountryKeyPrefix + id), country,
                                                                   later(Field::country, row.id))}),
                         via,
                         ui::Padding::create({.padding = ui::EdgeInsetsGeometry(ui::EdgeInsetsDirectional::fromSTEB(0, 0, 6, 0)),
                                              .child = pickerField(key(CustomExitsSection::kExitKeyPrefix + id), exit,
                                                                   later(Field::exit, row.id))})},
        }),
    });
  }

  // Builds the dashed tile that appends a row. Its handler holds the state weakly, as the row
  // handlers do.
  ui::WidgetPtr addTile(const toolkit::l10n::Localizations& texts) {
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    ui::WidgetPtr content = ui::Padding::create({
        .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 14, .vertical = 12})),
        .child = ui::Row::create({.children = {
                                      ui::Icon::create({.icon = ui::Icons::add, .size = 20, .color = KorvelPalette::accent}),
                                      ui::SizedBox::create({.width = 10}),
                                      ui::Expanded::create({.child = ui::Column::create({
                                                                .mainAxisSize = ui::MainAxisSize::min,
                                                                .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                                .children = {ui::Text::create({.data = texts.tr("best_location_custom_add"),
                                                                                               .style = face(14, KorvelPalette::white,
                                                                                                             ui::FontWeight::w600)}),
                                                                             ui::SizedBox::create({.height = 2}),
                                                                             ui::Text::create({.data = texts.tr("best_location_custom_add_hint"),
                                                                                               .style = face(12, KorvelPalette::muted)})},
                                                            })}),
                                  }}),
    });
    // The frame is painted by CustomPaint rather than set as a box border, since it is dashed; its
    // corner radius of 12 is repeated as the ring radius below.
    ui::WidgetPtr tile = ui::CustomPaint::create(
        {.painter = std::make_shared<DashedFramePainter>(KorvelPalette::accent.withOpacity(0.7)), .child = content});
    return keyed(key(CustomExitsSection::kAddKey), pressable({.onPressed = [weak] {
                                                                auto state = std::static_pointer_cast<CustomExitsSectionState>(weak.lock());
                                                                if (!state || !state->mounted()) return;
                                                                // Read at the tap, so the new row starts with the
                                                                // exit of the route as it is then, not as it was
                                                                // when the tile was built.
                                                                const CustomExitsSectionProps& p = state->widget().props;
                                                                if (!p.controller) return;
                                                                addCustomExitRow(p.controller->customExitRows(), p.exit.package.id);
                                                                // Comes last: the callback may rebuild the page and
                                                                // replace the widget whose props p refers to, so p
                                                                // must not be used after it.
                                                                state->changed();
                                                              },
                                                              .ringRadius = 12},
                                                             std::move(tile)));
  }

  // A field's picker: the pick sheet, then the pick written into the row (found again by
  // its id: the rows may have changed while the sheet was open).
  static Task<void> pick(std::shared_ptr<CustomExitsSectionState> state, Field field, int rowId) {
    // The coroutine is static and takes the state by value, so its frame holds a share of it
    // across the wait; a member coroutine would hold only a bare this. Being alive is not the same
    // as being in the tree, hence the mounted checks here and after the sheet closes.
    if (!state->mounted()) co_return;
    // A reference into the current widget, used only before the wait: a rebuild while the sheet is
    // open may replace that widget.
    const CustomExitsSectionProps& p = state->widget().props;
    // Copied as a shared pointer, so the controller and its rows outlive the wait even if the
    // widget lets go of it.
    std::shared_ptr<BestLocationController> controller = p.controller;
    if (!controller) co_return;
    CustomExitRow* row = findCustomExitRow(controller->customExitRows(), rowId);
    if (!row) co_return;
    const auto& texts = ui::Localizations::of(state->context());
    PickSheetRequest request;
    // Both requests have the same shape. The current key is the row's present value, or none for a
    // field not yet filled, and the item keys must be of the same kind, because the picked key is
    // stored as it comes back.
    if (field == Field::country) {
      request = {.items = ruleCountryItems(controller->customExitRows(), rowId, p.ruleCountries, p.excludedHomeCode),
                 .hint = texts.tr("best_location_custom_search_country"),
                 .currentKey = row->countryCode,
                 .title = texts.tr("best_location_custom_pick_country")};
    } else {
      request = {.items = exitLocationItems(p.outcome, p.entry.package.id, p.owned, texts, texts.languageCode()),
                 .hint = texts.tr("best_location_custom_search_exit"),
                 .currentKey = row->exitPackageId,
                 .title = texts.tr("best_location_custom_pick_exit")};
    }
    toolkit::async::Future<std::optional<std::string>> picking = pickSheet(state->context(), std::move(request));
    const std::optional<std::string> picked = co_await picking;
    // No pick leaves the row as it was and calls no callback. If the section left the tree
    // meanwhile, the pick is dropped too.
    if (!picked || !state->mounted()) co_return;
    // The pointer from before the wait may dangle once rows have been added or removed, so it is
    // replaced, not reused. If the row was deleted in the meantime the lookup gives null and the
    // pick is discarded.
    row = findCustomExitRow(controller->customExitRows(), rowId);
    if (!row) co_return;
    // Only the tapped field is written; the row's other value stays, so a row can be half filled
    // for any length of time.
    if (field == Field::country) {
      row->countryCode = *picked;
    } else {
      row->exitPackageId = *picked;
    }
    state->changed();
  }
};

}  // namespace

std::shared_ptr<ui::StateBase> CustomExitsSection::createState() const {
  return std::make_shared<CustomExitsSectionState>();
}

}  // namespace korvel::app
