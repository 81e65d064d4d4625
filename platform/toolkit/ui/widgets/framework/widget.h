#pragma once

// Widget: an immutable description of part of the UI. Widgets are shared
// (WidgetPtr = std::shared_ptr<const Widget>) and never change; the element tree keeps the
// state and compares a new widget with the old one to decide what to update.
//
// Each widget class takes its settings as one aggregate of named fields (declared before
// the class, `key` first), so screens are written with designated initialisers:
//
//   struct GreetingProps {
//     KeyRef key;
//     std::string name;
//     Color color = Color(0xFF000000);
//   };
//   class Greeting final : public PropsWidget<Greeting, StatelessWidget, GreetingProps> {
//    public:
//     using PropsWidget::PropsWidget;
//     WidgetPtr build(BuildContext& context) const override;   // reads props.name
//   };
//   WidgetPtr w = Greeting::create({.name = "Ada"});
//
// Two widgets match (the element is kept and updated) when they have the same dynamic type
// and equal keys (Widget::canUpdate).

#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit/ui/foundation/key.h"

namespace korvel::toolkit::ui {

class Element;
class Widget;

using WidgetPtr = std::shared_ptr<const Widget>;
using WidgetList = std::vector<WidgetPtr>;
using ElementPtr = std::shared_ptr<Element>;

class Widget : public std::enable_shared_from_this<Widget> {
 public:
  explicit Widget(KeyRef key = nullptr) : _key(std::move(key)) {}
  virtual ~Widget();
  Widget(const Widget&) = delete;
  Widget& operator=(const Widget&) = delete;

  const KeyRef& key() const { return _key; }
  // Makes the element that holds this widget's place in the tree.
  virtual ElementPtr createElement() const = 0;

  // The class name without namespaces ("Padding"), for diagnostics.
  std::string typeName() const;
  // One line for diagnostics: type name and key.
  virtual std::string describe() const;

  // Whether an element made for `oldWidget` can take `newWidget`: same type, equal keys.
  static bool canUpdate(const Widget& oldWidget, const Widget& newWidget);

 private:
  KeyRef _key;
};

// The boilerplate of a widget with a props aggregate: the constructor taking the props
// (passing props.key on to the base), `create`, and the `props` member.
template <class Self, class Base, class P>
class PropsWidget : public Base {
 public:
  using Props = P;
  explicit PropsWidget(Props p) : Base(p.key), props(std::move(p)) {}
  static std::shared_ptr<const Self> create(Props p) { return std::make_shared<const Self>(std::move(p)); }

  const Props props;
};

}  // namespace korvel::toolkit::ui
