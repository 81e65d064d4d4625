#pragma once

// Process-wide callbacks that the mounted home page publishes for other parts of the app
// (the assistant, the VPN controller, push notifications, the tray). Each callback is bound
// to the page that published it, so that a page going away clears a hook only while the hook
// still holds its own callback: a newer home page that has published its hooks meanwhile
// keeps them.
//
//   publishForPage(zelSelectedServiceIdHook, this, [weak] { ... });   // on mount
//   clearIfPublishedBy(zelSelectedServiceIdHook, this);                // on tear-down
//
// The hooks themselves stay plain std::function values: a reader calls them as they are and
// finds one empty when no home page is mounted.

#include <functional>
#include <utility>

namespace korvel::app {

template <class Signature>
class PageBoundCallback;

template <class R, class... Args>
class PageBoundCallback<R(Args...)> {
 public:
  PageBoundCallback(const void* page, std::function<R(Args...)> call) : _page(page), _call(std::move(call)) {}

  R operator()(Args... args) const { return _call(std::forward<Args>(args)...); }
  const void* page() const { return _page; }

 private:
  const void* _page;
  std::function<R(Args...)> _call;
};

// Puts `call`, bound to `page`, into `hook` (replacing whatever it held).
template <class R, class... Args>
void publishForPage(std::function<R(Args...)>& hook, const void* page, std::function<R(Args...)> call) {
  hook = PageBoundCallback<R(Args...)>(page, std::move(call));
}

// Whether `hook` holds a callback that `page` published.
template <class R, class... Args>
bool publishedBy(const std::function<R(Args...)>& hook, const void* page) {
  const auto* bound = hook.template target<PageBoundCallback<R(Args...)>>();
  return bound != nullptr && bound->page() == page;
}

// Empties `hook` when it holds `page`'s callback; a hook holding anything else is left alone.
template <class R, class... Args>
bool clearIfPublishedBy(std::function<R(Args...)>& hook, const void* page) {
  if (!publishedBy(hook, page)) return false;
  hook = nullptr;
  return true;
}

}  // namespace korvel::app
