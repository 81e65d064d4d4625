#include "platform/toolkit/ui/testing/finder.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <typeindex>

#include "platform/toolkit/ui/testing/text_readers.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::toolkit::ui {
namespace {

void collect(Element& element, const Finder::Predicate& matches, std::vector<Element*>& out) {
  if (matches(element)) out.push_back(&element);
  element.visitChildren([&](Element& child) { collect(child, matches, out); });
}

std::map<std::type_index, TextReader>& readers() {
  static std::map<std::type_index, TextReader> r;
  return r;
}
std::mutex& readersMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

Finder::Finder(std::string description, Predicate matches)
    : _description(std::move(description)), _matches(std::move(matches)) {}

std::vector<Element*> Finder::evaluate() const {
  WidgetsBinding* binding = WidgetsBinding::current();
  return evaluate(binding != nullptr ? binding->rootElement() : nullptr);
}

std::vector<Element*> Finder::evaluate(Element* root) const {
  std::vector<Element*> found;
  if (root == nullptr) return found;
  if (_narrowed) {
    found = _narrowed->evaluate(root);
    const int n = int(found.size());
    const int i = _index < 0 ? n + _index : _index;
    if (i < 0 || i >= n) return {};
    return {found[std::size_t(i)]};
  }
  if (!_within) {
    collect(*root, _matches, found);
    return found;
  }
  for (Element* scope : _within->evaluate(root)) {
    scope->visitChildren([&](Element& child) { collect(child, _matches, found); });
  }
  // Nested scopes reach the same element more than once; keep the first.
  std::vector<Element*> unique;
  for (Element* e : found) {
    if (std::find(unique.begin(), unique.end(), e) == unique.end()) unique.push_back(e);
  }
  return unique;
}

Finder Finder::at(int index) const {
  const std::string which = index == 0 ? " (first)" : index == -1 ? " (last)" : " (at " + std::to_string(index) + ")";
  Finder narrowed(_description + which, _matches);
  narrowed._narrowed = std::make_shared<const Finder>(*this);
  narrowed._index = index;
  return narrowed;
}

void registerTextReader(const std::type_info& type, TextReader reader) {
  std::lock_guard lock(readersMutex());
  readers()[std::type_index(type)] = std::move(reader);
}

std::optional<std::string> readElementText(const Element& element) {
  const Widget* widget = element.widget().get();
  if (widget == nullptr) return std::nullopt;
  registerBuiltInTextReaders();
  TextReader reader;
  {
    std::lock_guard lock(readersMutex());
    const auto it = readers().find(std::type_index(typeid(*widget)));
    if (it == readers().end()) return std::nullopt;
    reader = it->second;
  }
  return reader(element);
}

Finder descendantFinder(const Finder& of, const Finder& matching) {
  Finder f(matching.description() + " below " + of.description(), matching.predicate());
  f._within = std::make_shared<const Finder>(of);
  return f;
}

namespace find {

Finder byKey(const KeyRef& key) {
  return Finder("key " + (key ? key->describe() : std::string("<none>")),
                [key](const Element& e) { return e.widget() && key && keysEqual(e.widget()->key(), key); });
}

Finder byWidgetType(const std::type_info& type, std::string typeName) {
  return Finder("type " + typeName, [&type](const Element& e) {
    const Widget* w = e.widget().get();
    return w != nullptr && typeid(*w) == type;
  });
}

Finder text(std::string text, bool substring) {
  std::string description = (substring ? "text containing \"" : "text \"") + text + "\"";
  return Finder(std::move(description), [text = std::move(text), substring](const Element& e) {
    const auto shown = readElementText(e);
    if (!shown) return false;
    return substring ? shown->find(text) != std::string::npos : *shown == text;
  });
}

Finder byWidgetPredicate(std::function<bool(const Widget&)> predicate, std::string description) {
  return Finder(std::move(description),
                [predicate = std::move(predicate)](const Element& e) { return e.widget() && predicate(*e.widget()); });
}

Finder byElementPredicate(std::function<bool(const Element&)> predicate, std::string description) {
  return Finder(std::move(description), std::move(predicate));
}

Finder byWidget(WidgetPtr widget) {
  std::string description = "widget " + (widget ? widget->describe() : std::string("<null>"));
  return Finder(std::move(description), [widget = std::move(widget)](const Element& e) { return e.widget() == widget; });
}

}  // namespace find

}  // namespace korvel::toolkit::ui
