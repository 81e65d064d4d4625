// How described render objects become semantics nodes: a labelled control and the text in
// it are one node, descriptions that would be two controls stay apart, containers that ask
// for it keep their children apart, merging and excluding widgets, text labels and
// blocking of what a modal barrier covers.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/toolkit/ui/backend/tests/backend_test_support.h"
#include "platform/toolkit/ui/testing/semantics_tester.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::toolkit::ui {
namespace {

WidgetPtr text(std::string data) { return Text::create({.data = std::move(data)}); }

// The nodes below the root, without rects: `"label" button tap {children}`, siblings
// separated by " | ".
std::string shape(const SemanticsNode& node) {
  std::string out;
  for (const SemanticsNode& child : node.children) {
    if (!out.empty()) out += " | ";
    out += "\"" + child.config.label + "\"";
    if (child.config.isButton) out += " button";
    if (child.config.isToggled) out += *child.config.isToggled ? " on" : " off";
    if (child.config.onTap) out += " tap";
    if (!child.children.empty()) out += " {" + shape(child) + "}";
  }
  return out;
}

struct MergeCase {
  const char* name;
  std::function<WidgetPtr(std::function<void()> tap)> build;
  const char* expected;
};

class MergeRuleTest : public ::testing::TestWithParam<MergeCase> {
 protected:
  void SetUp() override { backend_testing::ensureGui(); }
  WidgetTester tester;
  SemanticsTester semantics{tester};
};

TEST_P(MergeRuleTest, BuildsTheExpectedNodes) {
  tester.pumpWidget(Center::create({.child = GetParam().build([] {})}));
  EXPECT_EQ(shape(semantics.tree()), GetParam().expected) << semantics.dump();
}

const MergeCase kMergeCases[] = {
    {"labelled_button_and_its_text_are_one_node",
     [](auto tap) {
       return Semantics::create({.label = "Disconnect", .button = true, .onTap = tap, .child = text("Disconnect")});
     },
     "\"Disconnect\" button tap"},
    {"given_label_speaks_for_every_text_below",
     [](auto tap) {
       return Semantics::create({.label = "Location 1", .button = true, .onTap = tap,
                                 .child = Column::create({.children = {text("Location 1"), text("57%")}})});
     },
     "\"Location 1\" button tap"},
    {"unlabelled_button_joins_its_texts_in_order",
     [](auto tap) {
       return Semantics::create({.button = true, .onTap = tap,
                                 .child = Row::create({.children = {text("Connect"), text("now")}})});
     },
     "\"Connect now\" button tap"},
    {"texts_on_the_page_stay_apart", [](auto) { return Column::create({.children = {text("a"), text("b")}}); },
     "\"a\" | \"b\""},
    {"explicit_child_nodes_keep_texts_apart",
     [](auto) {
       return Semantics::create({.container = true, .explicitChildNodes = true,
                                 .child = Column::create({.children = {text("Title"), text("Body")}})});
     },
     "\"\" {\"Title\" | \"Body\"}"},
    {"a_control_inside_a_control_keeps_its_node",
     [](auto tap) {
       return Semantics::create(
           {.button = true, .onTap = tap,
            .child = Row::create({.children = {text("Card"),
                                               Semantics::create({.label = "Favourite", .button = true, .onTap = tap,
                                                                  .child = SizedBox::create({.width = 10})})}})});
     },
     "\"Card\" button tap {\"Favourite\" button tap}"},
    {"a_container_below_a_label_keeps_its_own",
     [](auto) {
       return Semantics::create({.label = "Row", .child = Semantics::create({.container = true, .label = "Inner",
                                                                              .child = text("ignored")})});
     },
     "\"Row\" {\"Inner\"}"},
    {"merge_semantics_folds_a_state_and_a_label",
     [](auto tap) {
       return MergeSemantics::create({.child = Row::create({.children = {
           text("Wi-Fi"),
           Semantics::create({.container = true, .toggled = true, .onTap = tap, .child = SizedBox::create({.width = 10})}),
       }})});
     },
     "\"Wi-Fi\" on tap"},
    {"merge_semantics_keeps_the_label_rule",
     [](auto) {
       return MergeSemantics::create({.child = Row::create({.children = {
           Semantics::create({.label = "Kill switch", .child = text("Kill switch")}),
           text("blocks traffic"),
       }})});
     },
     "\"Kill switch blocks traffic\""},
    {"exclude_semantics_drops_the_subtree",
     [](auto) { return Column::create({.children = {ExcludeSemantics::create({.child = text("glow")}), text("x")}}); },
     "\"x\""},
    {"semantics_label_replaces_the_text",
     [](auto) { return Text::create({.data = "3", .semanticsLabel = "3 unread"}); }, "\"3 unread\""},
    {"block_semantics_hides_what_was_painted_before",
     [](auto) {
       return Stack::create({.children = {text("page"), BlockSemantics::create({.child = text("dialog")}),
                                          text("snack bar")}});
     },
     "\"dialog\" | \"snack bar\""},
};

INSTANTIATE_TEST_SUITE_P(Rules, MergeRuleTest, ::testing::ValuesIn(kMergeCases),
                         [](const auto& info) { return std::string(info.param.name); });

class TextSemanticsTest : public ::testing::Test {
 protected:
  void SetUp() override { backend_testing::ensureGui(); }
  WidgetTester tester;
  SemanticsTester semantics{tester};
};

TEST_F(TextSemanticsTest, RichTextIsOneLabelInItsDirection) {
  tester.pumpWidget(Directionality::create(
      {.textDirection = TextDirection::rtl,
       .child = Center::create({.child = Text::rich({.span = TextSpan{.children = {{.text = "Kill switch "},
                                                                                     {.text = "on"}}}})})}));
  const SemanticsNode node = semantics.find("Kill switch on");
  EXPECT_EQ(node.config.textDirection, std::optional<TextDirection>(TextDirection::rtl));
  EXPECT_FALSE(node.config.hasTapAction());
  // The node covers the text where it is drawn.
  EXPECT_EQ(node.rect, tester.getRect(find::text("Kill switch on")));
}

TEST_F(TextSemanticsTest, ChangedTextIsReadFromTheNextFrame) {
  tester.pumpWidget(Center::create({.child = text("Connecting")}));
  EXPECT_TRUE(semantics.contains("Connecting"));
  tester.pumpWidget(Center::create({.child = text("Connected")}));
  EXPECT_FALSE(semantics.contains("Connecting"));
  EXPECT_TRUE(semantics.contains("Connected"));
}

TEST_F(TextSemanticsTest, TapThroughSemanticsReachesTheLabelledButton) {
  int taps = 0;
  tester.pumpWidget(Center::create({.child = Semantics::create(
                                        {.label = "Connect", .button = true, .enabled = true,
                                         .onTap = [&] { ++taps; }, .child = text("Connect")})}));
  semantics.tap({.label = "Connect", .button = true, .enabled = true});
  EXPECT_EQ(taps, 1);
  EXPECT_THROW(semantics.tap({.label = "Connect", .textField = true}), std::runtime_error);
}

}  // namespace
}  // namespace korvel::toolkit::ui
