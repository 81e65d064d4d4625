/*
 * Builds the custom check sheet and runs its checks one after another. A submit from the keyboard
 * or the button enters run(), which validates the text, marks the sheet busy and hands the address
 * to the check function from the props; the future's callback then passes the outcome to
 * finished(), which lists it and frees the sheet. The count of checks left is never stored here
 * but asked for again on each build and before each check. Everything else shown comes from the
 * state's own fields, which change only inside setState.
 */
#include "app/features/nopay/flow_c/checks/nopay_custom_check_sheet.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/features/nopay/checks/nopay_checks.h"
#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "app/features/nopay/flow_c/checks/nopay_c_look.h"
#include "app/features/nopay/flow_c/checks/nopay_c_page_values.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_buttons.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_header.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_look.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_opener.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "app/widgets/korvel_palette.h"
#include "lib/text/trim.h"
#include "lib/text/url.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/listener_ignore_pointer.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;

namespace {

using Texts = toolkit::l10n::Localizations;

ui::KeyRef keyed(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }
ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

// A check that failed on the way (the kit's future broke) is shown as a failed check.
const NopayCheckResult kBroken{.ok = false, .ms = 0, .err = kNopayCheckOther};

// The name a result is listed under: the host of the address as the checks read it, else
// what the user typed.
std::string labelFor(const std::string& address, const std::string& typed) {
  const std::optional<text::Url> url = text::Url::parse(address);
  return url && !url->host().empty() ? url->host() : typed;
}

// Holds what one opening of the sheet remembers: the typed text, the results, the busy flag and
// the current error.
class CustomCheckBodyState final : public ui::State<NopayCustomCheckBody> {
 public:
  ui::WidgetPtr build(ui::BuildContext& context) override {
    const Texts& texts = ui::Localizations::of(context);
    // Read once per build, so the input row and the status line agree on the same count.
    const int left = checksLeft();
    ui::WidgetList column = {
        NopaySheetHeader::create(
            {.icon = nopay_c_look::globeSearch, .title = npBcTr(texts, "c3_custom"), .accent = NopaySheetLook::blue}),
        gap(16),
        inputRow(texts, left),
        gap(10),
        statusLine(texts, left),
    };
    if (!_results.empty()) column.push_back(gap(8));
    for (std::size_t i = 0; i < _results.size(); ++i) column.push_back(resultRow(texts, i));
    column.push_back(gap(14));
    column.push_back(ui::Text::create({.data = npBcTr(texts, "c3_custom_note"),
                                       .style = nopaySheetFace(13, NopaySheetLook::mutedBlue).withHeight(1.4)}));
    return ui::Column::create({.key = keyed(NopayCustomCheckBody::kKey),
                               .mainAxisSize = ui::MainAxisSize::min,
                               .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                               .children = std::move(column)});
  }

 private:
  // Missing checks count as 0, so a sheet without a kit looks just like one whose checks are
  // spent.
  int checksLeft() const {
    const NopayCustomChecks& checks = widget().props.checks;
    return checks ? checks.left() : 0;
  }

  // The field stays editable during a check so the next address can be typed; only the button
  // loses its action. The keyboard's submit stays connected even then, which is why run() has to
  // test _busy itself.
  ui::WidgetPtr inputRow(const Texts& texts, int left) {
    const bool open = left > 0;
    ui::WidgetPtr field = ui::TextField::create({
        .key = keyed(NopayCustomCheckBody::kFieldKey),
        .controller = _field,
        .decoration = {.hintText = npBcTr(texts, "c3_custom_hint"), .fillColor = KorvelPalette::darkSurface},
        .style = nopaySheetFace(15, NopaySheetLook::white),
        .readOnly = !open,
        .autocorrect = false,
        .enableSuggestions = false,
        .keyboardType = ui::TextInputType::url,
        .textInputAction = ui::TextInputAction::go,
        .onSubmitted = [this](const std::string&) { run(); },
    });
    if (!open) {
      // Spent: the field neither takes the pointer nor looks enabled.
      field = ui::IgnorePointer::create(
          {.child = ui::Opacity::create({.opacity = 0.5, .child = std::move(field)})});
    }
    // Stays empty while a check runs or none is left, leaving the button without an action.
    std::function<void()> go;
    if (open && !_busy) go = [this] { run(); };
    return ui::Row::create({.children = {
                                ui::Expanded::create({.child = std::move(field)}),
                                ui::SizedBox::create({.width = 10}),
                                ui::SizedBox::create({.width = NopayCustomCheckBody::kGoWidth,
                                                      .child = NopayPrimaryButton::create(
                                                          {.key = keyed(NopayCustomCheckBody::kGoKey),
                                                           .label = npBcTr(texts, "c3_custom_go"),
                                                           .onPressed = std::move(go),
                                                           .busy = _busy})}),
                            }});
  }

  ui::WidgetPtr statusLine(const Texts& texts, int left) const {
    std::string line;
    ui::Color colour = NopaySheetLook::mutedBlue;
    // An error takes precedence over the count. It stays while the user edits the text and goes
    // away only when a check actually starts.
    if (_errorKey) {
      line = npBcTr(texts, *_errorKey);
      colour = nopay_c_look::warning;
    } else if (left < 1) {
      line = npBcTr(texts, "c3_custom_none");
    } else {
      line = npBcTr(texts, "c3_custom_left", {{"n", std::to_string(left)}});
    }
    return ui::Text::create(
        {.key = keyed(NopayCustomCheckBody::kStatusKey), .data = line, .style = nopaySheetFace(13, colour)});
  }

  // The key follows the row's position, not the result: when a new check arrives, the former row 0
  // becomes row 1. The kind of failure in err is not shown, so a broken future and a refused check
  // read the same.
  ui::WidgetPtr resultRow(const Texts& texts, std::size_t index) const {
    const auto& [label, result] = _results[index];
    const ui::Color colour = result.ok ? nopay_kit::kGood : nopay_kit::kFailure;
    const std::string outcome = result.ok ? npBcTr(texts, "c3_custom_ok", {{"t", nopayCSeconds(texts, result.ms)}})
                                          : npBcTr(texts, "c3_custom_fail");
    return ui::Padding::create(
        {.key = keyed(NopayCustomCheckBody::kResultKeyPrefix + std::to_string(index)),
         .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.vertical = 5})),
         .child = ui::Row::create(
             {.children = {ui::Icon::create({.icon = result.ok ? nopay_kit::kCheck : nopay_kit::kCross,
                                             .size = 18,
                                             .color = colour}),
                           ui::SizedBox::create({.width = 8}),
                           ui::Expanded::create({.child = ui::Text::create(
                                                     {.data = label,
                                                      .style = nopaySheetFace(14, NopaySheetLook::white),
                                                      .maxLines = 1,
                                                      .overflow = ui::TextOverflow::ellipsis})}),
                           ui::SizedBox::create({.width = 8}),
                           ui::Text::create({.data = outcome,
                                             .style = nopaySheetFace(13, colour, ui::FontWeight::w600)})}})});
  }

  // One check of the field's address: refused in place when it is no address, else handed
  // to the kit while the sheet waits (busy), the result listed first.
  void run() {
    const NopayCustomChecks& checks = widget().props.checks;
    if (!checks || _busy) return;
    // An owned, trimmed copy: the field may change while the check runs, and finished() compares
    // against this text.
    const std::string typed(text::trimUnicodeSpace(_field->text()));
    // Submitting nothing but spaces is ignored and leaves any error already shown in place.
    if (typed.empty()) return;
    // Parsing here serves to refuse bad input before a check is spent and to name the result row;
    // the check itself receives the typed text.
    const std::optional<std::string> address = NopayChecks::parseCustomAddress(typed);
    if (!address) {
      setState([this] { _errorKey = "c3_custom_bad"; });
      return;
    }
    // Asked again because the count from the last build may be out of date by the time the user
    // submits.
    if (checks.left() < 1) return;
    // Busy is set before the check starts, so a second submit is turned away and finished() is
    // what clears the flag, even if the future is already complete.
    setState([this] {
      _busy = true;
      _errorKey.reset();
    });
    async::Future<NopayCheckResult> checking;
    try {
      checking = checks.check(typed);
    } catch (...) {
      // An exception thrown before a future exists becomes a failed future, so both kinds of
      // failure take the same path. Otherwise _busy would stay true and the sheet would accept no
      // further check.
      checking = async::makeFailedFuture<NopayCheckResult>(std::current_exception());
    }
    // A weak reference keeps a running check from prolonging the life of a closed sheet's state.
    // The callback can outlive run(), so it captures the text and the label by value.
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    checking.onComplete([weak, typed, label = labelFor(*address, typed)](const async::Future<NopayCheckResult>& done) {
      const auto self = std::static_pointer_cast<CustomCheckBodyState>(weak.lock());
      // The sheet closed meanwhile: the result has nowhere to go.
      if (!self || !self->mounted()) {
        done.ignore();
        return;
      }
      // The error is tested first, so value() is only read from a future that succeeded.
      const NopayCheckResult result = done.hasError() ? kBroken : done.value();
      self->finished(typed, label, result);
    });
  }

  // The field is cleared for the next address, unless the user has typed another one while
  // this check ran: that one is kept.
  void finished(const std::string& typed, const std::string& label, const NopayCheckResult& result) {
    setState([&] {
      _busy = false;
      // Inserted at the front, so the newest result has index 0, as the row keys expect.
      _results.insert(_results.begin(), {label, result});
      // Both sides are trimmed: a field still holding " example.org " matches the typed
      // "example.org" and is cleared.
      if (text::trimUnicodeSpace(_field->text()) == typed) _field->clear();
    });
  }

  std::shared_ptr<ui::TextEditingController> _field = std::make_shared<ui::TextEditingController>();
  // Row label and outcome, newest first.
  std::vector<std::pair<std::string, NopayCheckResult>> _results;
  // True from the start of a check in run() until finished().
  bool _busy = false;
  // The translation key (nopay.a2c.) of the error shown in the status line.
  std::optional<std::string> _errorKey;
};

}  // namespace

// Each new state starts with an empty result list, which is why earlier results do not reappear.
std::shared_ptr<ui::StateBase> NopayCustomCheckBody::createState() const {
  return std::make_shared<CustomCheckBodyState>();
}

async::Future<void> showNopayCustomCheck(ui::BuildContext& context, NopayCustomChecks checks) {
  // The closure keeps the checks and copies them into each body it builds, so the builder can be
  // called more than once.
  async::Future<std::any> closed = openNopaySheet(context, [checks = std::move(checks)](ui::BuildContext&) {
    return NopayCustomCheckBody::create({.checks = checks});
  });
  return closed.then([](const std::any&) {});
}

}  // namespace korvel::app
