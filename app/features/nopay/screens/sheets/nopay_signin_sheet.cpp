/*
 * Shows the sign-in sheet, keeps its countdown current and reports which way in the user chose.
 * The opening function records the opening events, then pushes a tall sheet whose body listens to
 * the engine; each engine notification makes the body rebuild from a fresh view. nopaySigninPhase
 * reduces that view to a phase, which together with the optional copy decides the pill and the
 * paragraph. A button closes the sheet with its choice, and the continuation records the close,
 * then the sign-in attempt if there was a choice. Signing in itself is left to the caller.
 */
#include "app/features/nopay/screens/sheets/nopay_signin_sheet.h"

#include <utility>

#include "app/features/nopay/auth/nopay_auth_method.h"
#include "app/features/nopay/models/enums/nopay_screen.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_icons.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_look.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_opener.h"
#include "app/features/nopay/screens/sheets/kit/nopay_site_page.h"
#include "app/features/nopay/ui/events/nopay_ui_events.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "app/widgets/asset_image.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/rich_text.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

using Choice = NopaySigninChoice;

constexpr double kSocialWidth = 300;
constexpr double kSocialHeight = 48;

ui::KeyRef keyed(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }
ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

// Keeps the context's address, so it may be called only while the body is still in the tree. The
// choice is closed over by value and becomes the sheet's route result.
std::function<void()> closer(ui::BuildContext& context, Choice choice) {
  ui::BuildContext* at = &context;
  return [at, choice] { closeNopaySheet(*at, choice); };
}

// A pill-shaped sign-in button of fixed width: light (white, black label) or dark (the
// sheets' surface, white label, thin border); an image or an icon before the label.
struct SocialButton {
  std::string key;
  std::string label;
  std::function<void()> action;
  std::optional<ui::IconData> icon;
  // Takes precedence over `icon` when both are set; with neither, the label stands alone without a
  // leading gap.
  std::optional<std::string> image;
  bool dark = false;
};

// The row is assembled first, since its leading part is optional, and is then moved into the
// button.
ui::WidgetPtr socialButton(ui::BuildContext& context, const SocialButton& b) {
  // One colour serves the label, the icon and the button's foreground, so they can't drift apart.
  // An image keeps its own colours.
  const ui::Color face = b.dark ? NopaySheetLook::white : ui::Color(0xFF000000);
  ui::WidgetList row;
  if (b.image) {
    row.push_back(assetImage(context, *b.image, {.width = 20, .height = 20}));
  } else if (b.icon) {
    row.push_back(ui::Icon::create({.icon = *b.icon, .size = 20, .color = face}));
  }
  // The space belongs to the image or icon, so it is added only if one was pushed.
  if (!row.empty()) row.push_back(ui::SizedBox::create({.width = 10}));
  // Flexible lets a long translation shrink to the room left in the fixed width and end in an
  // ellipsis instead of overflowing the row.
  row.push_back(ui::Flexible::create({.child = ui::Text::create({.data = b.label,
                                                                 .style = nopaySheetFace(15, face, ui::FontWeight::w700),
                                                                 .maxLines = 1,
                                                                 .overflow = ui::TextOverflow::ellipsis})}));
  // The sheet's column stretches its children to the full width; Center loosens that constraint so
  // that the fixed width of 300 can hold.
  return ui::Center::create({.child = ui::SizedBox::create({
      .width = kSocialWidth,
      .height = kSocialHeight,
      .child = ui::FilledButton::create(
          {.key = keyed(b.key),
           .onPressed = b.action,
           .style = {.backgroundColor = b.dark ? NopaySheetLook::surface : NopaySheetLook::white,
                     .foregroundColor = face,
                     .borderColor = b.dark ? std::optional<ui::Color>(NopaySheetLook::border) : std::nullopt},
           .child = ui::Row::create({.mainAxisAlignment = ui::MainAxisAlignment::center,
                                     .mainAxisSize = ui::MainAxisSize::min,
                                     .children = std::move(row)})}),
  })});
}

// Opaque hit testing makes the whole box of the text take the tap, not just what is painted in it.
ui::WidgetPtr link(const std::string& key, const std::string& text, std::function<void()> onTap) {
  return ui::GestureDetector::create({
      .key = keyed(key),
      .onTap = std::move(onTap),
      .behavior = ui::HitTestBehavior::opaque,
      .child = ui::Text::create({.data = text,
                                 .style = nopaySheetFace(13, NopaySheetLook::white, ui::FontWeight::w600)
                                              .copyWith({.decoration = ui::TextDecoration::underline})}),
  });
}

ui::WidgetPtr words(const std::string& text) {
  return ui::Text::create({.data = text, .style = nopaySheetFace(13, NopaySheetLook::mutedBlue)});
}

// Holds no display data of its own, only the engine it listens to and the listener's id.
// Everything shown is worked out again in build, so a rebuild is enough to bring the sheet up to
// date.
class SigninBodyState final : public ui::State<NopaySigninBody> {
 public:
  void initState() override { listen(); }
  // Moves the listener when the widget is replaced by one with another engine. The old engine is
  // released first, because listen() overwrites both the stored engine and the id needed for
  // removal.
  void didUpdateWidget(const NopaySigninBody& old) override {
    if (old.props.engine == widget().props.engine) return;
    stopListening();
    listen();
  }
  void dispose() override { stopListening(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const NopaySigninBodyProps& p = widget().props;
    // The view is read anew on each build. Without an engine the hidden view stands in, so the
    // body can still be built.
    const NopayHomeView view = p.engine ? p.engine->view() : NopayHomeView::hidden();
    const NopaySigninPhase phase = nopaySigninPhase(view);
    const bool over = phase == NopaySigninPhase::over;

    ui::WidgetList column;
    // The pill is left out only when the phase is other and there is no copy, as there would be
    // nothing to count down.
    if (phase != NopaySigninPhase::other || p.copy) {
      std::string line;
      // The order sets the priority: an ended test drive hides the caller's pill, and the caller's
      // pill hides the countdown. With 90 seconds left and no copy, the line is the running text
      // with npCountdown(90) as its time.
      if (over) {
        line = npTr(texts, "notify_end_title");
      } else if (p.copy && p.copy->pill) {
        line = *p.copy->pill;
      } else {
        line = npTr(texts, "signin_running", {{"time", npCountdown(view.remainingSeconds.value_or(0))}});
      }
      column.push_back(pill(line, over ? NopaySheetLook::mutedBlue : NopaySheetLook::green));
      column.push_back(gap(16));
    }
    column.push_back(ui::Text::create({.data = npTr(texts, "signin_title"),
                                       .style = nopaySheetFace(22, NopaySheetLook::white, ui::FontWeight::w700),
                                       .textAlign = ui::TextAlign::center}));
    column.push_back(gap(10));
    // Gets `over` as well as the copy, because the end text also replaces the caller's body.
    column.push_back(bodyText(texts, over, p.copy));
    column.push_back(gap(22));
    column.push_back(socialButton(context, {.key = NopaySigninBody::kGoogleKey,
                                            .label = npTr(texts, "with_google"),
                                            .action = closer(context, Choice::google),
                                            .image = std::string(NopaySigninBody::kGoogleLogo)}));
    column.push_back(gap(12));
    column.push_back(socialButton(context, {.key = NopaySigninBody::kEmailKey,
                                            .label = npTr(texts, "with_email"),
                                            .action = closer(context, Choice::email),
                                            .icon = NopaySheetIcons::mail,
                                            .dark = true}));
    column.push_back(gap(18));
    column.push_back(legalLine(context, texts));
    column.push_back(gap(14));
    column.push_back(ui::Wrap::create({
        .alignment = ui::WrapAlignment::center,
        .crossAxisAlignment = ui::WrapCrossAlignment::center,
        .children = {words(npTr(texts, "have_account") + " "),
                     link(NopaySigninBody::kLoginKey, npTr(texts, "login"), closer(context, Choice::login))},
    }));
    return ui::Column::create({.key = keyed(NopaySigninBody::kKey),
                               .mainAxisSize = ui::MainAxisSize::min,
                               .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                               .children = std::move(column)});
  }

 private:
  // The one colour paints the text and the dot, and at 16 % opacity the background, so the caller
  // picks the whole look with a single value.
  static ui::WidgetPtr pill(const std::string& line, ui::Color colour) {
    return ui::Center::create({.child = ui::Container::create({
        .key = keyed(NopaySigninBody::kPillKey),
        .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 14, .vertical = 7})),
        .decoration = ui::BoxDecoration{.color = colour.withOpacity(0.16),
                                        .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(100))},
        .child = ui::Row::create({
            .mainAxisSize = ui::MainAxisSize::min,
            .children = {ui::Container::create({.decoration = ui::BoxDecoration{.color = colour, .shape = ui::BoxShape::circle},
                                                .width = 7,
                                                .height = 7}),
                         ui::SizedBox::create({.width = 8}),
                         ui::Text::create({.data = line, .style = nopaySheetFace(13, colour, ui::FontWeight::w700)})},
        }),
    })});
  }

  static ui::WidgetPtr bodyText(const toolkit::l10n::Localizations& texts, bool over,
                                const std::optional<NopaySigninCopy>& copy) {
    const ui::TextStyle muted = nopaySheetFace(15, NopaySheetLook::mutedBlue).withHeight(1.4);
    // `copy->body` is read only when `over` is false, and then this condition guarantees that
    // `copy` is set.
    if (over || copy) {
      return ui::Text::create(
          {.data = over ? npTr(texts, "end_text") : copy->body, .style = muted, .textAlign = ui::TextAlign::center});
    }
    // One paragraph with the bonus in white bold.
    return ui::RichText::create({
        .text = ui::TextSpan{.style = muted,
                             .children = {{.text = npTr(texts, "signin_text_a") + " "},
                                          {.text = npTr(texts, "signin_text_bonus"),
                                           .style = nopaySheetFace(15, NopaySheetLook::white, ui::FontWeight::w700)},
                                          {.text = " " + npTr(texts, "signin_text_b")}}},
        .textAlign = ui::TextAlign::center,
    });
  }

  // The separating spaces are added here, around the translated pieces, because each piece is its
  // own child of the Wrap. That also lets the line break between pieces on a narrow screen.
  ui::WidgetPtr legalLine(ui::BuildContext& context, const toolkit::l10n::Localizations& texts) {
    // The taps use the body's context to find the language, so they rely on the body still being
    // there. Opening a page doesn't close the sheet, and the user can still choose a way to sign
    // in afterwards.
    ui::BuildContext* at = &context;
    return ui::Wrap::create({
        .alignment = ui::WrapAlignment::center,
        .crossAxisAlignment = ui::WrapCrossAlignment::center,
        .children = {words(npTr(texts, "terms_prefix") + " "),
                     link(NopaySigninBody::kTermsKey, npTr(texts, "terms"),
                          [at] { openNopaySitePage(*at, std::string(kNopayTermsPage)).ignore(); }),
                     words(" " + npTr(texts, "and") + " "),
                     link(NopaySigninBody::kPrivacyKey, npTr(texts, "privacy_accusative"),
                          [at] { openNopaySitePage(*at, std::string(kNopayPrivacyPage)).ignore(); })},
    });
  }

  // Stores the engine it registered with, so that stopListening can undo exactly this registration
  // whatever the widget's props say by then.
  void listen() {
    _listened = widget().props.engine;
    if (!_listened) return;
    // A weak pointer keeps the engine's listener from holding this state alive after the sheet is
    // gone.
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    _listener = _listened->addListener([weak] {
      // The state may be alive but already unmounted, hence both checks before setState. The
      // change is empty because build reads the engine itself.
      if (auto self = weak.lock(); self && self->mounted()) self->setState([] {});
    });
  }
  void stopListening() {
    // Goes by the stored engine, not by the props: in didUpdateWidget the props already name the
    // new one.
    if (_listened) _listened->removeListener(_listener);
    // Clearing it makes a second call do nothing and drops this state's share in the engine.
    _listened.reset();
  }

  std::shared_ptr<NopayEngine> _listened;
  toolkit::async::ChangeNotifier::ListenerId _listener{};
};

// Maps the button to the method recorded for the attempt. Email and login both lead to an email
// method but stay apart as sign-up and login.
NopayAuthMethod methodOf(Choice choice) {
  switch (choice) {
    case Choice::google: return NopayAuthMethod::google;
    case Choice::email: return NopayAuthMethod::emailSignup;
    case Choice::login: return NopayAuthMethod::emailLogin;
  }
  // Reached only by a value outside the three cases; it gives the function a result on every path.
  return NopayAuthMethod::emailLogin;
}

}  // namespace

// The over test comes first and so beats a running stage: running with 0 seconds left is over,
// with 1 second left it is running, and with no remaining time it is other, unless endInfo is set.
NopaySigninPhase nopaySigninPhase(const NopayHomeView& view) {
  // A missing time doesn't count as time up; only a known value below 1 does.
  const bool timeUp = view.remainingSeconds && *view.remainingSeconds < 1;
  if (view.stage == NopayHomeStage::returnWindow || view.endInfo || timeUp) return NopaySigninPhase::over;
  if (view.stage == NopayHomeStage::running && view.remainingSeconds) return NopaySigninPhase::running;
  return NopaySigninPhase::other;
}

// The state must be owned by a shared_ptr: listen() calls weak_from_this, and without an owner the
// listener could never lock it and rebuild.
std::shared_ptr<ui::StateBase> NopaySigninBody::createState() const { return std::make_shared<SigninBodyState>(); }

// Answers an empty optional when the sheet is dismissed, so the caller can tell that apart from
// the three choices. `engine` must not be null here, although the body itself copes with none.
toolkit::async::Future<std::optional<NopaySigninChoice>> showNopaySignin(ui::BuildContext& context,
                                                                         std::shared_ptr<NopayEngine> engine,
                                                                         std::optional<NopaySigninCopy> copy,
                                                                         NpRegisterReason reason) {
  // The events object is copied into the continuation below, so opening and closing are reported
  // to the same sink.
  const NopayUiEvents events(engine->sink());
  events.sheetOpened(NpSheet::signin);
  events.screen(NpScreen::a6);
  events.registerShown(reason);
  // The builder owns the engine pointer and the copy and hands out duplicates, so it can run again
  // when the sheet is rebuilt.
  toolkit::async::Future<std::optional<Choice>> closed = showNopaySheet<Choice>(
      context,
      [engine, copy = std::move(copy)](ui::BuildContext&) -> ui::WidgetPtr {
        return NopaySigninBody::create({.engine = engine, .copy = copy});
      },
      {.tall = true});
  return closed.then([events, engine](const std::optional<Choice>& choice) {
    // Records the choice by its member name, or "dismissed" if there was none.
    events.sheetClosed(NpSheet::signin, choice ? std::string(memberName(*choice)) : std::string("dismissed"));
    // Comes after the close event and is skipped on dismissal, so an attempt is recorded only for
    // a button that was pressed.
    if (choice) events.authAttempt(methodOf(*choice));
    return choice;
  });
}

}  // namespace korvel::app
