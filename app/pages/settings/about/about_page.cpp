/*
 * Builds the about page as one scrolling column and wires its controls to launch tasks. Each build
 * reads the texts and language from the context, derives the site path prefix and makes press
 * callbacks that own copies of their links, because the AboutLinks value lives only as long as the
 * build call. The version takes another path: initState starts the load, _loadVersion stores the
 * result in _version, and setState asks for a rebuild in which the header shows it. Launches are
 * started and forgotten, so their results do not reach this state.
 */
#include "app/pages/settings/about/about_page.h"

#include <optional>
#include <string>
#include <utility>

#include "app/localization/website_locale_prefix.h"
#include "app/pages/settings/about/about_launch.h"
#include "app/pages/settings/about/about_links.h"
#include "app/pages/settings/about/about_version.h"
#include "app/pages/settings/about/about_website_link.h"
#include "app/services/site/site_endpoint.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/asset_image.h"
#include "app/widgets/indicators.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/text_by_icon_button.h"
#include "app/widgets/texts.h"
#include "app/widgets/trustpilot_review_card.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/l10n/locale.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Task;

namespace {

ui::KeyRef keyOf(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

ui::TextStyle style(ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

// Vertical space between column entries; the rows make their horizontal gaps with a SizedBox of
// their own.
ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

class AboutPageState final : public ui::State<AboutPage> {
 public:
  // initState cannot await, so the task is started and its result dropped. The header can be built
  // without a version, so the page need not wait for the load.
  void initState() override { _loadVersion(std::static_pointer_cast<AboutPageState>(shared_from_this())).ignore(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    // The language code is brought to its canonical form before the prefix is looked up. The
    // prefix begins with a slash or is empty: "zh" gives "/cn" and "en" gives nothing, so it can
    // be appended directly to a base address without a trailing slash.
    const std::string prefix = websiteLocalePrefix(toolkit::l10n::canonicalLanguageCode(texts.locale().language()));
    const AboutLinks links;
    // The callbacks are stored in widgets and may be copied into running launches. A weak pointer
    // lets them reach the page for an alert without keeping its state alive after the page is
    // gone.
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    // Calling guarded(url) opens nothing: it returns a callback that starts a new launch on each
    // press. The URL is captured by value because it must outlive this build.
    auto guarded = [weak](std::string url) { return [weak, url] { aboutLaunchGuarded(weak, url).ignore(); }; };
    auto quiet = [](std::string url) { return [url] { aboutLaunchQuiet(url).ignore(); }; };

    ui::WidgetList column;
    column.push_back(header(texts));
    column.push_back(gap(12));
    column.push_back(ui::Text::create({.data = texts.tr("designed_to_make_your_online_experience_safer_faster_and_more_private"),
                                       .style = style(KorvelPalette::muted, 13),
                                       .textAlign = ui::TextAlign::center}));
    column.push_back(gap(20));
    // The caption uses the bare base address while the press uses the address with the prefix, so
    // the language path is opened but not shown.
    column.push_back(AboutWebsiteLink::create({.key = keyOf("about-official-website"),
                                               .icon = AppIcons::globe,
                                               .label = texts.tr("about_official_website"),
                                               .host = aboutSiteHost(links.officialSite),
                                               .onPressed = guarded(links.officialSite + prefix)}));
    column.push_back(gap(10));
    column.push_back(AboutWebsiteLink::create({.key = keyOf("about-mirror-website"),
                                               .icon = AppIcons::language,
                                               .label = texts.tr("about_mirror_website"),
                                               .host = aboutSiteHost(links.mirrorSite),
                                               .onPressed = guarded(links.mirrorSite + prefix)}));
    column.push_back(gap(16));
    // The address is asked for inside the press, not during the build, so a site selected after
    // the page was drawn is the one used. quiet() only makes a callback, hence the second pair of
    // parentheses that runs it at once. With the prefix "/ru" the path is "/ru/privacy-policy".
    column.push_back(documentButton("about-privacy-policy", texts.tr("privacy_policy"), [quiet, prefix] {
      quiet(SiteEndpoint::url(prefix + "/privacy-policy"))();
    }));
    column.push_back(gap(10));
    column.push_back(documentButton("about-terms-of-use", texts.tr("terms_of_use"), [quiet, prefix] {
      quiet(SiteEndpoint::url(prefix + "/terms-of-use"))();
    }));
    // The App Store's help control has nothing to show on this platform.
    column.push_back(gap(20));
    column.push_back(TrustpilotReviewCard::create({.title = texts.tr("about_trustpilot_title"),
                                                   .description = texts.tr("about_trustpilot_description"),
                                                   .buttonLabel = texts.tr("about_trustpilot_action"),
                                                   .failureText = texts.tr("about_trustpilot_unavailable")}));
    column.push_back(gap(24));
    column.push_back(BodyTitleText::create({.text = texts.tr("contact_us"), .fontSize = 18}));
    column.push_back(gap(12));
    // The subject and greeting come from the current texts, so a build in another language makes a
    // new link. The callback below keeps its own copy of the string.
    const std::string mail = aboutMailLink(links.supportEmail, texts.tr("support"), texts.tr("hello"));
    column.push_back(imageRow(context, 32, 20,
                              {{"about-support-bot", AboutPage::kTelegramAsset, quiet(links.supportBot)},
                               {"about-email", AboutPage::kMailAsset, [mail] { aboutLaunchDefault(mail).ignore(); }}}));
    column.push_back(gap(16));
    // Five images of 28 with four gaps of 16 take 5 * 28 + 4 * 16 = 204, which fits the column's
    // 320 limit.
    column.push_back(imageRow(context, 28, 16,
                              {{"about-telegram", AboutPage::kTelegramAsset, guarded(links.telegramChannel)},
                               {"about-instagram", AboutPage::kInstagramAsset, guarded(links.instagram)},
                               {"about-facebook", AboutPage::kFacebookAsset, guarded(links.facebook)},
                               {"about-x", AboutPage::kXAsset, guarded(links.x)},
                               {"about-linkedin", AboutPage::kLinkedInAsset, guarded(links.linkedin)}}));
    column.push_back(gap(24));
    column.push_back(smallLine(texts.tr("copyright")));
    column.push_back(gap(2));
    column.push_back(smallLine(texts.tr("all_rights_reserved")));

    // The top padding starts the content below the bar, yet the scroll area itself reaches the top
    // edge, so content passes under the bar when scrolled. Side padding counts before the width
    // limit: a 400-wide screen leaves 400 - 48 = 352 and the column stops at 320, while a 360-wide
    // one leaves 312 and the column takes no more than that.
    ui::WidgetPtr scroll = ui::SingleChildScrollView::create(
        {.padding = ui::EdgeInsets::fromLTRB(24, appBarInset(context), 24, 12),
         .child = ui::Center::create(
             {.child = ui::ConstrainedBox::create(
                  {.constraints = ui::BoxConstraints{.maxWidth = AboutPage::kMaxWidth},
                   .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::center,
                                                .children = std::move(column)})})})});
    // The bar comes after the scroll view in the stack so that it is painted over the content. It
    // is pinned left, top and right but not at the bottom, which leaves its height to the bar
    // itself.
    return PrimaryBackground::create(
        {.type = BgType::simple,
         .child = ui::Stack::create(
             {.children = {ui::Positioned::fill({.child = std::move(scroll)}),
                           ui::Positioned::create(
                               {.left = 0,
                                .top = 0,
                                .right = 0,
                                .child = KorvelAppBar::create({.title = AppBarTitleText::create({.text = texts.tr("about")})})})}})});
  }

 private:
  // One entry of imageRow. The two pointers are not owned: they must refer to string literals or
  // constants that outlive the build. Callers fill the fields by position, so their order matters.
  struct ImageLink {
    const char* key;
    const char* asset;
    std::function<void()> onPressed;
  };

  // Flexible limits the text column to the width left beside the logo, so a long product name can
  // wrap instead of running past the row. The version line is held to one line and cut with an
  // ellipsis.
  ui::WidgetPtr header(const toolkit::l10n::Localizations& texts) const {
    return ui::Row::create(
        {.mainAxisAlignment = ui::MainAxisAlignment::center,
         .children = {AppLogo::create({.height = 48}), ui::SizedBox::create({.width = 12}),
                      ui::Flexible::create(
                          {.child = ui::Column::create(
                               {.mainAxisSize = ui::MainAxisSize::min,
                                .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                .children = {ui::Text::create({.data = texts.tr("korvel_vpn"),
                                                               .style = style(KorvelPalette::white, 24, ui::FontWeight::w700)}),
                                             ui::Text::create({.key = keyOf("about-version"),
                                                               .data = aboutVersionLine(texts.tr("version"), _version),
                                                               .style = style(KorvelPalette::muted, 13),
                                                               .maxLines = 1,
                                                               .overflow = ui::TextOverflow::ellipsis})}})})}});
  }

  static ui::WidgetPtr documentButton(const char* key, std::string label, std::function<void()> onPressed) {
    return TextByIconButton::create({.key = keyOf(key),
                                     .label = std::move(label),
                                     .onPressed = std::move(onPressed),
                                     .width = AboutPage::kMaxWidth,
                                     .height = 50,
                                     .trailingAsset = std::string(AboutPage::kDocAsset),
                                     .backgroundColor = KorvelPalette::darkSurface,
                                     .borderColor = ui::Color(0x33FFFFFF)});
  }

  // Takes the list by value because the loop moves each callback out of it. The ring radius is
  // half the side, so a 28-wide image gets a radius of 14, a full circle around it.
  static ui::WidgetPtr imageRow(ui::BuildContext& context, double side, double spacing, std::vector<ImageLink> links) {
    ui::WidgetList row;
    for (ImageLink& link : links) {
      // A gap goes in before each image except the first, so the row has no spare space at its
      // ends and stays centred.
      if (!row.empty()) row.push_back(ui::SizedBox::create({.width = spacing}));
      // The key sits on a wrapper around the pressable, which is where a lookup by key finds the
      // control.
      row.push_back(ui::KeyedSubtree::create(
          {.key = keyOf(link.key),
           .child = pressable({.onPressed = std::move(link.onPressed), .ringRadius = side / 2},
                              assetImage(context, link.asset, {.width = side, .height = side}))}));
    }
    return ui::Row::create({.mainAxisAlignment = ui::MainAxisAlignment::center, .children = std::move(row)});
  }

  static ui::WidgetPtr smallLine(std::string text) {
    return ui::Text::create({.data = std::move(text), .style = style(KorvelPalette::dimCaption, 11), .textAlign = ui::TextAlign::center});
  }

  // Static, with the state passed as a shared pointer by value: the coroutine frame then owns a
  // reference, and the object survives the suspension even if the page is closed meanwhile. A
  // member coroutine would hold only a bare this.
  static Task<> _loadVersion(std::shared_ptr<AboutPageState> self) {
    std::optional<std::string> version = co_await loadAboutVersion();
    // The page may have been left during the wait, and an unmounted state must not be rebuilt.
    // Without a version there is nothing new to draw.
    if (!self->mounted() || !version) co_return;
    self->setState([&] { self->_version = std::move(version); });
  }

  // Empty until the load succeeds, and it stays empty when the load gives none; header() reads it
  // on each build.
  std::optional<std::string> _version;
};

}  // namespace

// The state has to be owned by a shared pointer before initState and build run, because they call
// shared_from_this and weak_from_this.
std::shared_ptr<ui::StateBase> AboutPage::createState() const { return std::make_shared<AboutPageState>(); }

}  // namespace korvel::app
