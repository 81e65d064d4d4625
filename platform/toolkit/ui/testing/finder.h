#pragma once

// Finder: a description of elements to look for in a widget tree, evaluated when used
// (so one finder can be kept across pumps).
//
//   auto button = find::byKey(ValueKey<std::string>::make("connect"));
//   auto labels = find::text("Connect");
//   auto boxes = find::byType<SizedBox>();
//   auto big = find::byWidgetPredicate([](const Widget& w) { ... }, "big boxes");
//   boxes.count();  boxes.first();  boxes.last();  boxes.at(2);
//   find::descendant(find::byKey(card), find::text("Buy"))
//   std::vector<Element*> found = labels.evaluate();    // depth-first, in tree order
//
// A finder evaluates against the root element of the current binding
// (WidgetsBinding::current(), which the widget tester sets), or against a root given to
// evaluate(root). Text: an element matches find::text when the text reader registered for
// its widget's type (registerTextReader) gives that text; Text and RichText are registered
// (testing/text_readers.cpp), a Text matching once, not again through its RichText.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/framework/element.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::toolkit::ui {

class Finder {
 public:
  using Predicate = std::function<bool(const Element&)>;

  Finder(std::string description, Predicate matches);

  // Every match, in tree order (parents before children, siblings in order).
  std::vector<Element*> evaluate() const;
  std::vector<Element*> evaluate(Element* root) const;
  std::size_t count() const { return evaluate().size(); }
  bool exists() const { return !evaluate().empty(); }

  // Narrowed to one match (by position in evaluate()'s order; at(-1) is the last).
  Finder first() const { return at(0); }
  Finder last() const { return at(-1); }
  Finder at(int index) const;

  // "key [ValueKey(3)]", "text \"Connect\" (first)".
  const std::string& description() const { return _description; }
  const Predicate& predicate() const { return _matches; }

 private:
  std::string _description;
  Predicate _matches;
  // For descendant(): the finder whose matches bound the search.
  std::shared_ptr<const Finder> _within;
  // For at(): the finder narrowed, and which of its matches is kept.
  std::shared_ptr<const Finder> _narrowed;
  int _index = 0;

  friend Finder descendantFinder(const Finder& of, const Finder& matching);
};

// Reads the text an element's widget shows (for find::text); none when it shows none (or
// when another element already stands for that text, as a Text for the RichText it builds).
using TextReader = std::function<std::optional<std::string>(const Element& element)>;
// Registers `reader` for widgets of exactly `type`. Last registration for a type wins.
void registerTextReader(const std::type_info& type, TextReader reader);
std::optional<std::string> readElementText(const Element& element);

Finder descendantFinder(const Finder& of, const Finder& matching);

namespace find {

Finder byKey(const KeyRef& key);
// Widgets of exactly type W (not subclasses).
template <class W>
Finder byType() {
  return Finder("type " + std::string(typeid(W).name()), [](const Element& e) {
    const Widget* w = e.widget().get();
    return w != nullptr && typeid(*w) == typeid(W);
  });
}
Finder byWidgetType(const std::type_info& type, std::string typeName);
// Widgets whose text (see above) equals `text`, or contains it when `substring`.
Finder text(std::string text, bool substring = false);
Finder byWidgetPredicate(std::function<bool(const Widget&)> predicate, std::string description = "widget predicate");
Finder byElementPredicate(std::function<bool(const Element&)> predicate,
                          std::string description = "element predicate");
// This very widget instance.
Finder byWidget(WidgetPtr widget);
// Matches of `matching` below (not at) a match of `of`.
inline Finder descendant(const Finder& of, const Finder& matching) { return descendantFinder(of, matching); }

}  // namespace find

}  // namespace korvel::toolkit::ui
