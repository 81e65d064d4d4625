#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit/ui/rendering/box/render_box.h"
#include "platform/toolkit/ui/widgets/focus/tests/focus_test_widgets.h"

namespace korvel::toolkit::ui {
namespace {

std::vector<std::string> labels(const std::vector<FocusNode*>& nodes) {
  std::vector<std::string> out;
  for (const FocusNode* n : nodes) out.push_back(n->debugLabel());
  return out;
}

// A focus tree without widgets, told about changes at once (no executor).
class FocusTreeTest : public ::testing::Test {
 protected:
  FocusNodePtr node(const std::string& label, FocusNode& parent) {
    auto n = std::make_shared<FocusNode>(FocusNode::Options{.debugLabel = label});
    n->reparent(&parent);
    return n;
  }
  FocusScopeNodePtr scope(const std::string& label, FocusNode& parent) {
    auto s = std::make_shared<FocusScopeNode>(FocusNode::Options{.debugLabel = label});
    s->reparent(&parent);
    return s;
  }
  std::string primary() const { return manager.primaryFocus() ? manager.primaryFocus()->debugLabel() : ""; }

  FocusManager manager;
};

TEST_F(FocusTreeTest, ScopesRememberTheirLastFocusedMember) {
  auto page = scope("page", manager.rootScope());
  auto a = node("a", *page);
  auto b = node("b", *page);
  auto dialog = scope("dialog", manager.rootScope());
  auto ok = node("ok", *dialog);

  b->requestFocus();
  ok->requestFocus();
  EXPECT_EQ(primary(), "ok");
  EXPECT_FALSE(b->hasFocus());
  // Back to the page: its remembered member takes the focus again.
  page->requestFocus();
  EXPECT_EQ(primary(), "b");
  EXPECT_EQ(page->focusedChild(), b.get());
  // The dialog goes away while focused: the focus returns to what the root scope had before.
  dialog->requestFocus();
  EXPECT_EQ(primary(), "ok");
  dialog->detach();
  EXPECT_EQ(primary(), "b");
}

TEST_F(FocusTreeTest, RemovingOrDestroyingTheFocusedNodeGivesTheFocusBack) {
  auto page = scope("page", manager.rootScope());
  auto a = node("a", *page);
  auto b = node("b", *page);
  a->requestFocus();
  b->requestFocus();
  b.reset();  // destroyed while focused
  EXPECT_EQ(primary(), "a");
  a->dispose();
  EXPECT_EQ(primary(), "page");
  EXPECT_TRUE(page->focusHistory().empty());
}

TEST_F(FocusTreeTest, UnfocusDispositions) {
  auto page = scope("page", manager.rootScope());
  auto a = node("a", *page);
  auto b = node("b", *page);
  a->requestFocus();
  b->requestFocus();
  b->unfocus(UnfocusDisposition::previouslyFocusedChild);
  EXPECT_EQ(primary(), "a");
  a->unfocus(UnfocusDisposition::scope);
  EXPECT_EQ(primary(), "page");
  EXPECT_EQ(page->focusedChild(), nullptr);
}

TEST_F(FocusTreeTest, RequestsWaitForTheTreeAndDisabledNodesRefuse) {
  auto page = scope("page", manager.rootScope());
  auto later = std::make_shared<FocusNode>(FocusNode::Options{.debugLabel = "later"});
  later->requestFocus();  // not in a tree yet
  EXPECT_EQ(manager.primaryFocus(), nullptr);
  later->reparent(page.get());
  EXPECT_EQ(primary(), "later");

  auto off = node("off", *page);
  off->setCanRequestFocus(false);
  off->requestFocus();
  EXPECT_EQ(primary(), "later");
  // A panel whose descendants may not take the focus drops the one it holds.
  auto panel = node("panel", *page);
  auto inner = node("inner", *panel);
  inner->requestFocus();
  panel->setDescendantsAreFocusable(false);
  EXPECT_FALSE(inner->hasFocus());
  EXPECT_FALSE(inner->canRequestFocus());
}

TEST_F(FocusTreeTest, ListenersHearOnlyNodesWhoseFocusChanged) {
  std::vector<std::string> heard;  // outlives the nodes, whose going away is heard too
  auto page = scope("page", manager.rootScope());
  auto a = node("a", *page);
  auto b = node("b", *page);
  for (auto* n : {static_cast<FocusNode*>(page.get()), a.get(), b.get()}) {
    n->addListener([&heard, n] { heard.push_back(n->debugLabel() + (n->hasFocus() ? "+" : "-")); });
  }
  a->requestFocus();
  EXPECT_EQ(heard, (std::vector<std::string>{"a+", "page+"}));
  heard.clear();
  b->requestFocus();  // the page keeps the focus: it is not told
  EXPECT_EQ(heard, (std::vector<std::string>{"a-", "b+"}));
}

TEST_F(FocusTreeTest, ReparentingUnderItselfIsRefused) {
  auto a = node("a", manager.rootScope());
  auto b = node("b", *a);
  EXPECT_THROW(a->reparent(b.get()), std::logic_error);
  EXPECT_EQ(b->parent(), a.get());
}

TEST(FocusWidgetTest, TheFocusedElementsAncestorsAreReadable) {
  // Diagnostics name the control holding the focus from its render path.
  WidgetTester tester;
  tester.pumpWidget(FocusScope::create(
      {.debugLabel = "page",
       .child =
           Align::create({.alignment = Alignment::topLeft,
                          .child = Padding::create({.padding = EdgeInsets::all(8),
                                                    .child = focus_testing::focusBox("connect", nullptr, true)})})}));
  FocusNode* node = focus_testing::focusOf(tester).primaryFocus();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->debugLabel(), "connect");
  EXPECT_EQ(labels(node->ancestors()), (std::vector<std::string>{"page", "root"}));
  EXPECT_EQ(labels(focus_testing::focusOf(tester).focusChain()), (std::vector<std::string>{"connect", "page", "root"}));

  // The render objects from the focused widget up: its box, then the padding, ...
  std::vector<std::string> path;
  for (RenderObject* r = node->context()->findRenderObject(); r != nullptr && path.size() < 3; r = r->parent()) {
    path.push_back(r->debugCreator());
  }
  EXPECT_EQ(path, (std::vector<std::string>{"SizedBox", "Padding", "Align"}));
  EXPECT_EQ(node->rect(), Rect::fromLTWH(8, 8, 50, 50));
}

TEST(FocusWidgetTest, AScopeRemovedFromTheTreeGivesTheFocusBack) {
  WidgetTester tester;
  auto page = [](bool dialog) {
    WidgetList children{focus_testing::focusBox("a"), focus_testing::focusBox("b")};
    if (dialog) {
      children.push_back(FocusScope::create(
          {.autofocus = true, .debugLabel = "dialog", .child = focus_testing::focusBox("ok", nullptr, true)}));
    }
    return Column::create({.mainAxisSize = MainAxisSize::min, .children = children});
  };
  tester.pumpWidget(page(false));
  tester.sendKeyEvent(LogicalKey::tab);
  tester.sendKeyEvent(LogicalKey::tab);
  ASSERT_EQ(focus_testing::focused(tester), "b");

  tester.pumpWidget(page(true));
  EXPECT_EQ(focus_testing::focused(tester), "ok");
  // Tab stays inside the dialog's scope.
  tester.sendKeyEvent(LogicalKey::tab);
  EXPECT_EQ(focus_testing::focused(tester), "ok");

  tester.pumpWidget(page(false));
  EXPECT_EQ(focus_testing::focused(tester), "b");
}

}  // namespace
}  // namespace korvel::toolkit::ui
