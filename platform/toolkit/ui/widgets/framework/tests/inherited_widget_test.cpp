// Inherited data: only the elements that depend on an inherited widget rebuild when it
// changes, and only when updateShouldNotify says so; MediaQuery, Directionality,
// Localizations and TickerMode answer through it.

#include <gmock/gmock.h>

#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/framework/inherited_widget.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/framework/tests/framework_harness.h"
#include "platform/toolkit/ui/widgets/animation/ticker_mode.h"

namespace korvel::toolkit::ui::framework_testing {
namespace {

using ::testing::ElementsAre;

struct AccentProps {
  KeyRef key;
  int value = 0;
  // Changes of `note` alone do not notify.
  int note = 0;
  WidgetPtr child;
};

class Accent final : public PropsWidget<Accent, InheritedWidget, AccentProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  bool updateShouldNotify(const InheritedWidget& old) const override {
    return static_cast<const Accent&>(old).props.value != props.value;
  }
};

class InheritedWidgetTest : public FrameworkTest {
 protected:
  // An Accent over a column of a dependent probe and an independent one; the fixed child
  // widget keeps the column itself from rebuilding.
  WidgetPtr tree(int value, int note) {
    if (!_column) {
      auto dependent = Probe::create({.label = "dependent", .log = log, .builder = [this](BuildContext& c) -> WidgetPtr {
                                        seen.push_back(c.dependOnInheritedWidgetOfExactType<Accent>()->props.value);
                                        return Swatch::create({.size = Size(1, 1)});
                                      }});
      auto reader = Probe::create({.label = "reader", .log = log, .builder = [this](BuildContext& c) -> WidgetPtr {
                                     // Looks without depending.
                                     peeked.push_back(c.getInheritedWidgetOfExactType<Accent>()->props.value);
                                     return Swatch::create({.size = Size(1, 1)});
                                   }});
      _column = TestColumn::create({.children = {dependent, reader}});
    }
    return Accent::create({.value = value, .note = note, .child = _column});
  }

  std::shared_ptr<Log> log = std::make_shared<Log>();
  std::vector<int> seen;
  std::vector<int> peeked;

 private:
  WidgetPtr _column;
};

TEST_F(InheritedWidgetTest, OnlyDependentsRebuildAndOnlyWhenNotified) {
  show(tree(1, 0));
  EXPECT_THAT(seen, ElementsAre(1));
  log->clear();

  show(tree(2, 0));
  EXPECT_THAT(*log, ElementsAre("dependent:didChangeDependencies", "dependent:build"));
  EXPECT_THAT(seen, ElementsAre(1, 2));
  EXPECT_THAT(peeked, ElementsAre(1));

  log->clear();
  show(tree(2, 7));  // updateShouldNotify false
  EXPECT_TRUE(log->empty());
}

TEST_F(InheritedWidgetTest, ARemovedDependentIsNoLongerListed) {
  show(tree(1, 0));
  auto* accent = dynamic_cast<InheritedElement*>(findElementOf<Accent>());
  ASSERT_NE(accent, nullptr);
  EXPECT_EQ(accent->dependents().size(), 1u);
  show(Accent::create({.value = 1, .child = Swatch::create({})}));
  EXPECT_TRUE(accent->dependents().empty());
}

TEST_F(InheritedWidgetTest, BindingMetricsReachMediaQueryDependents) {
  std::vector<MediaQueryData> data;
  show(Builder::create({.builder = [&](BuildContext& c) -> WidgetPtr {
    data.push_back(MediaQuery::of(c));
    return Swatch::create({});
  }}));
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0].size, Size(400, 720));

  MediaQueryData rotated = binding.viewData();
  rotated.size = {720, 400};
  rotated.padding = EdgeInsets::only({.top = 24});
  rotated.textScaleFactor = 1.3;
  binding.handleMetricsChanged(rotated);
  pumpFrame();
  ASSERT_EQ(data.size(), 2u);
  EXPECT_EQ(data[1].orientation(), Orientation::landscape);
  EXPECT_EQ(data[1].padding.top, 24);
  EXPECT_EQ(binding.renderView()->size(), Size(720, 400));
  EXPECT_EQ(binding.renderView()->child()->size(), Size(720, 400));
}

TEST_F(InheritedWidgetTest, DefaultsWithoutAnyAncestor) {
  std::optional<TextDirection> maybe = TextDirection::rtl;
  TextDirection direction = TextDirection::rtl;
  std::string text;
  bool tickers = false;
  show(Builder::create({.builder = [&](BuildContext& c) -> WidgetPtr {
    maybe = Directionality::maybeOf(c);
    direction = Directionality::of(c);
    text = Localizations::of(c).tr("connect");
    tickers = TickerMode::of(c);
    return Swatch::create({});
  }}));
  EXPECT_FALSE(maybe.has_value());
  EXPECT_EQ(direction, TextDirection::ltr);
  EXPECT_EQ(text, "connect");  // the key itself
  EXPECT_TRUE(tickers);
}

TEST_F(InheritedWidgetTest, LocalizationsProvideTextsAndTheirDirection) {
  auto arabic = std::make_shared<const l10n::Localizations>(l10n::Localizations::empty(l10n::Locale("ar")));
  TextDirection direction = TextDirection::ltr;
  std::string language;
  show(Localizations::create({.localizations = arabic, .child = Builder::create({.builder = [&](BuildContext& c) -> WidgetPtr {
                                direction = Directionality::of(c);
                                language = Localizations::of(c).languageCode();
                                return Swatch::create({});
                              }})}));
  EXPECT_EQ(direction, TextDirection::rtl);
  EXPECT_EQ(language, "ar");
}

TEST_F(InheritedWidgetTest, NestedTickerModeStaysOffUnderADisabledOne) {
  std::vector<bool> seenModes;
  auto reader = Builder::create({.builder = [&](BuildContext& c) -> WidgetPtr {
    seenModes.push_back(TickerMode::of(c));
    return Swatch::create({});
  }});
  show(TickerMode::create({.enabled = false, .child = TickerMode::create({.enabled = true, .child = reader})}));
  show(TickerMode::create({.enabled = true, .child = TickerMode::create({.enabled = true, .child = reader})}));
  EXPECT_THAT(seenModes, ElementsAre(false, true));
}

}  // namespace
}  // namespace korvel::toolkit::ui::framework_testing
