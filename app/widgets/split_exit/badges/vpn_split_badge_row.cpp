/*
 * Builds a row that adapts to its width in two steps. build reads the localized texts, the text
 * direction and the text scale, and the builder it hands to LayoutBuilder picks a form once the
 * width is known. That builder measures the texts with lineWidth and takes the single-country form
 * if the sum fits; otherwise it asks flagCount how many marks to draw. The measured widths stand
 * for widgets that are laid out later, so the styles, gaps and sizes in the sums must match those
 * of the children.
 */
#include "app/widgets/split_exit/badges/vpn_split_badge_row.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "app/widgets/korvel_palette.h"
#include "app/widgets/split_exit/badges/vpn_split_chip.h"
#include "app/widgets/split_exit/badges/vpn_split_exit_mark.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/painting/text/text_painter.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/builders/layout_builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

constexpr ui::Color kLabelColour{0xFFDCE6FA};
constexpr ui::Color kMoreColour{0xFF9AB0D6};
constexpr double kLabelSize = 12.5;
constexpr double kMoreSize = 12;

// The country label and the "+N" text are measured and drawn with the same style from here. For a
// measurement the colour makes no difference, but family, size and weight do.
ui::TextStyle rowText(ui::Color colour, double size, ui::FontWeight weight) {
  return ui::TextStyle{
      .color = colour, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight, .height = 1.25};
}

// The width of the text on one line, in the screen's direction and text scale.
double lineWidth(const std::string& text, const ui::TextStyle& style, ui::TextDirection direction, double scale) {
  // The painter has to be laid out before its width can be read. The maximum intrinsic width is
  // what the text needs without wrapping, so the result doesn't depend on the room available.
  ui::TextPainter painter(ui::TextSpan{.text = text, .style = style}, direction);
  painter.setTextScaleFactor(scale);
  painter.setMaxLines(1);
  painter.layout();
  return painter.maxIntrinsicWidth();
}

ui::KeyRef keyOf(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

}  // namespace

int VpnSplitBadgeRow::flagCount(double available, double chipWidth, int count, double moreWidth) {
  int fit = kMaxMarks;
  if (std::isfinite(available)) {
    // The "+N" text and its gap of 4 are reserved even if all exits turn out to fit. With 200
    // available, a chip of 100 and a "+5" of 15, room is 200 - 100 - 6 - 19 = 75, and 75 / 21
    // gives 3 marks. With 160 the chip is capped at 96, room is 39 and 1 mark is left.
    const double room = available - std::min(chipWidth, 0.6 * available) - kChipGap - (moreWidth + 4);
    // The lower bound of 1 keeps a mark even when room is negative.
    fit = std::clamp(static_cast<int>(std::floor(room / kMarkStep)), 1, kMaxMarks);
  }
  // count has the last word: 2 exits give 2 marks where 3 would fit, and 0 exits give 0, below the
  // lower bound of the clamp.
  return std::min(fit, count);
}

ui::WidgetPtr VpnSplitBadgeRow::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const std::optional<SplitExit> single = props.exits ? props.exits->singleCountry() : std::nullopt;
  const bool direct = single && props.exits->hasDirect();
  const std::vector<SplitExit> row = props.exits ? props.exits->rowExits() : std::vector<SplitExit>{};
  std::string label;
  if (single) {
    if (std::optional<ServiceLocationLabel> place = single->label(texts.languageCode())) label = place->title;
  }
  const std::string chipLabel = texts.tr("split_tunneling_chip");
  const ui::TextDirection direction = ui::Directionality::of(context);
  const ui::MediaQueryData* media = ui::MediaQuery::maybeOf(context);
  const double scale = media ? media->textScaleFactor : 1.0;
  const bool centered = props.centered;

  // The builder runs during layout, after build has returned, so it captures copies of what it
  // needs and not references to the locals here.
  return ui::Padding::create({
      .key = props.key ? props.key : keyOf("vpn-split-badge-row"),
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::only({.top = 6})),
      .child = ui::LayoutBuilder::create({.builder = [single, direct, row, label, chipLabel, direction, scale, centered](
                                                         ui::BuildContext&, const ui::BoxConstraints& constraints) -> ui::WidgetPtr {
        const double available = constraints.maxWidth;
        const bool bounded = std::isfinite(available);
        // The style repeats the size and weight that VpnSplitChip draws its label with. A change
        // there must be made here too, or the chip's real width drifts from the sum. A label of 70
        // gives 70 + 30 = 100.
        const double chipWidth =
            lineWidth(chipLabel, rowText(kLabelColour, VpnSplitChip::kLabelSize, ui::FontWeight::w600), direction, scale) +
            VpnSplitChip::kExtraWidth;
        const ui::TextStyle labelStyle = rowText(kLabelColour, kLabelSize, ui::FontWeight::w500);
        ui::WidgetList children;
        // The sum follows the children below: chip, gap of 6, mark of 18, gap of 5, label and,
        // with a direct exit, 21 for a gap of 3 and a mark of 18. The last 2 are spare. A chip of
        // 100 and a label of 60 need 191, or 212 with the direct mark. An unbounded width goes to
        // the flag form.
        const bool singleFits =
            single && bounded &&
            chipWidth + kChipGap + kMark + 5 + lineWidth(label, labelStyle, direction, scale) + (direct ? 21 : 0) + 2 <=
                available;
        if (singleFits) {
          children.push_back(VpnSplitChip::create({}));
          children.push_back(ui::SizedBox::create({.width = kChipGap}));
          children.push_back(VpnSplitExitMark::create({.exit = *single, .size = kMark}));
          children.push_back(ui::SizedBox::create({.width = 5}));
          children.push_back(ui::Text::create({.key = keyOf("vpn-split-country"),
                                               .data = label,
                                               .style = labelStyle,
                                               .maxLines = 1,
                                               .overflow = ui::TextOverflow::ellipsis}));
          if (direct) {
            children.push_back(ui::SizedBox::create({.width = 3}));
            children.push_back(
                VpnSplitExitMark::create({.key = keyOf("vpn-split-direct"), .exit = {.direct = true}, .size = kMark}));
          }
        } else {
          const ui::TextStyle moreStyle = rowText(kMoreColour, kMoreSize, ui::FontWeight::w600);
          const int count = static_cast<int>(row.size());
          // Measured with the full count, since the number left over is known only after
          // flagCount. The remainder is never larger, so it has no more digits: 12 exits reserve
          // room for "+12" and, with 4 marks shown, print "+8".
          const double moreWidth = lineWidth("+" + std::to_string(count), moreStyle, ui::TextDirection::ltr, scale);
          const int shown = flagCount(available, chipWidth, count, moreWidth);
          ui::WidgetPtr chip = VpnSplitChip::create({});
          // The same cap as in flagCount, which counted on the chip taking no more than this. A
          // narrowed chip shortens its label with an ellipsis.
          if (bounded) {
            chip = ui::ConstrainedBox::create(
                {.constraints = ui::BoxConstraints(0, std::min(chipWidth, 0.6 * available), 0,
                                                   std::numeric_limits<double>::infinity()),
                 .child = std::move(chip)});
          }
          children.push_back(std::move(chip));
          // shown is 0 only for an empty row, and then the chip stands without a trailing gap.
          if (shown > 0) children.push_back(ui::SizedBox::create({.width = kChipGap}));
          for (int i = 0; i < shown; ++i) {
            // This gap and one mark make up kMarkStep, 3 + 18 = 21, so the three values change
            // together.
            if (i > 0) children.push_back(ui::SizedBox::create({.width = 3}));
            children.push_back(VpnSplitExitMark::create(
                {.key = keyOf("vpn-split-flag-" + std::to_string(i)), .exit = row[static_cast<std::size_t>(i)], .size = kMark}));
          }
          if (count > shown) {
            children.push_back(ui::SizedBox::create({.width = 4}));
            // "+3" in every text direction.
            children.push_back(ui::Text::create({.data = "+" + std::to_string(count - shown),
                                                 .style = moreStyle,
                                                 .textDirection = ui::TextDirection::ltr}));
          }
        }
        ui::WidgetPtr line = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min,
                                              .crossAxisAlignment = ui::CrossAxisAlignment::center,
                                              .children = std::move(children)});
        // Aligning needs a finite width to place the line in; without one the row keeps its own
        // size.
        if (!bounded) return line;
        return ui::Align::create(
            {.alignment = centered ? ui::AlignmentGeometry(ui::Alignment::center)
                                   : ui::AlignmentGeometry(ui::AlignmentDirectional::centerStart),
             .child = std::move(line)});
      }}),
  });
}

}  // namespace korvel::app
