#pragma once

// A small headless world for the framework's own tests: a virtual clock, an executor on it,
// a binding with a 10 ms frame interval whose frames paint into a QImage, and a recorder of
// the unhandled-error handler. Plus test widgets: a coloured leaf box, a vertical list of
// children, and a stateful probe that logs its lifecycle.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/unhandled_error.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/ui/painting/canvas.h"
#include "platform/toolkit/ui/painting/paint.h"
#include "platform/toolkit/ui/rendering/painting_context.h"
#include "platform/toolkit/ui/rendering/box/render_box_container.h"
#include "platform/toolkit/ui/widgets/framework/global_key.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::toolkit::ui::framework_testing {

using namespace std::chrono_literals;

// A leaf that fills its constraints' biggest finite size (or `size` when given) with a colour
// and takes hits.
class RenderSwatch final : public RenderBox {
 public:
  RenderSwatch(Color color, std::optional<Size> preferred) : _color(color), _preferred(preferred) {}
  void set(Color color, std::optional<Size> preferred) {
    if (preferred != _preferred) markNeedsLayout();
    _color = color;
    _preferred = preferred;
    markNeedsPaint();
  }
  void paint(PaintingContext& context, Offset offset) override {
    context.canvas().drawRect(Rect::fromOffsetSize(offset, size()), Paint::fill(_color));
  }

 protected:
  Size computeDryLayout(const BoxConstraints& c) const override {
    if (_preferred) return c.constrain(*_preferred);
    return c.constrain({c.hasBoundedWidth() ? c.maxWidth : 0, c.hasBoundedHeight() ? c.maxHeight : 0});
  }
  bool hitTestSelf(Offset) override { return true; }

 private:
  Color _color;
  std::optional<Size> _preferred;
};

struct SwatchProps {
  KeyRef key;
  Color color{0xFF2060C0};
  std::optional<Size> size;
};

class Swatch final : public PropsWidget<Swatch, LeafRenderObjectWidget, SwatchProps> {
 public:
  using PropsWidget::PropsWidget;
  RenderObjectPtr createRenderObject(BuildContext&) const override {
    return std::make_shared<RenderSwatch>(props.color, props.size);
  }
  void updateRenderObject(BuildContext&, RenderObject& r) const override {
    static_cast<RenderSwatch&>(r).set(props.color, props.size);
  }
};

// Children one below the other at their own heights, full width.
class RenderTestColumn final : public RenderBoxContainer {
 protected:
  void performLayout() override {
    double y = 0;
    for (auto& child : children()) {
      child->layout(BoxConstraints{.minWidth = constraints().maxWidth, .maxWidth = constraints().maxWidth}, true);
      setOffsetOf(*child, {0, y});
      y += child->size().height;
    }
    setSize(constraints().constrain({constraints().maxWidth, y}));
  }
};

struct TestColumnProps {
  KeyRef key;
  WidgetList children;
};

class TestColumn final : public PropsWidget<TestColumn, MultiChildRenderObjectWidget, TestColumnProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetList& children() const override { return props.children; }
  RenderObjectPtr createRenderObject(BuildContext&) const override { return std::make_shared<RenderTestColumn>(); }
};

// A stateful widget whose state logs "<label>:<event>" into a shared log and builds what
// the props' builder makes (an empty swatch by default).
using Log = std::vector<std::string>;

struct ProbeProps {
  KeyRef key;
  std::string label;
  std::shared_ptr<Log> log;
  std::function<WidgetPtr(BuildContext&)> builder;
  int version = 0;
};

class Probe final : public PropsWidget<Probe, StatefulWidget, ProbeProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;
};

class ProbeState final : public State<Probe> {
 public:
  int builds = 0;
  // Per-state data, to tell states apart after moves.
  int identity = 0;
  static inline int nextIdentity = 1;

  void initState() override {
    identity = nextIdentity++;
    record("initState");
  }
  void didChangeDependencies() override { record("didChangeDependencies"); }
  void didUpdateWidget(const Probe& old) override { record("didUpdateWidget(" + std::to_string(old.props.version) + ")"); }
  WidgetPtr build(BuildContext& context) override {
    ++builds;
    record("build");
    return widget().props.builder ? widget().props.builder(context) : Swatch::create({.size = Size(10, 10)});
  }
  void deactivate() override { record("deactivate"); }
  void activate() override { record("activate"); }
  void dispose() override { record("dispose"); }

 private:
  void record(const std::string& event) {
    if (widget().props.log) widget().props.log->push_back(widget().props.label + ":" + event);
  }
};

inline std::shared_ptr<StateBase> Probe::createState() const { return std::make_shared<ProbeState>(); }

class FrameworkTest : public ::testing::Test {
 protected:
  static constexpr Duration kFrame = 10ms;

  FrameworkTest() {
    binding.setFrameSink([this](RenderView& view) { lastFrame = view.paintToImage(); });
  }

  // Shows `widget` and draws the frame it asks for.
  void show(WidgetPtr widget) {
    binding.attachRootWidget(std::move(widget));
    pumpFrame();
  }
  // Runs until the next frame has been drawn (at most a second of virtual time); false when
  // none was due.
  bool pumpFrame() {
    const auto before = binding.framesDrawn();
    executor.advanceUntil([&] { return binding.framesDrawn() > before; }, 1s);
    return binding.framesDrawn() > before;
  }
  // Lets `d` of virtual time pass.
  void advance(Duration d) { executor.advance(d); }

  // The first element (depth first) whose widget is exactly a W.
  template <class W>
  Element* findElementOf() {
    Element* found = nullptr;
    std::function<void(Element&)> visit = [&](Element& e) {
      if (found == nullptr && typeid(*e.widget()) == typeid(W)) found = &e;
      if (found == nullptr) e.visitChildren(visit);
    };
    if (binding.rootElement() != nullptr) visit(*binding.rootElement());
    return found;
  }

  // The creators (widget type names) of the render objects under `position`, innermost first.
  std::vector<std::string> pathNames(Offset position) {
    std::vector<std::string> names;
    for (auto& node : binding.hitTestAt(position)) {
      names.push_back(node->debugCreator().empty() ? node->debugName() : node->debugCreator());
    }
    return names;
  }

  std::vector<std::string> unhandled;
  async::ScopedUnhandledErrorHandler recorder{[this](std::exception_ptr e, const std::string& where) {
    unhandled.push_back(async::typeNameOf(e) + " in " + where + ": " + async::messageOf(e));
  }};
  time::VirtualClock clock;
  async::VirtualExecutor executor{clock};
  WidgetsBinding binding{executor, MediaQueryData{.size = {400, 720}, .devicePixelRatio = 1}, kFrame};
  WidgetsBinding::CurrentScope current{binding};
  QImage lastFrame;
};

}  // namespace korvel::toolkit::ui::framework_testing
