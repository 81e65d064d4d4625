#pragma once

// RepaintSource: something a render object listens to so it can repaint without a rebuild,
// typed away from what it wraps: any shared object with addListener(fn) -> id and
// removeListener(id) (an Animation<T>, an AnimationController, a ChangeNotifier).
//
//   auto repaint = RepaintSource::of(controller);          // std::shared_ptr<AnimationController>
//   auto id = repaint->addListener([this] { markNeedsPaint(); });
//   repaint->removeListener(id);
//
// The source keeps the wrapped object alive. Two sources made from the same object compare
// equal through same().

#include <cstdint>
#include <functional>
#include <memory>

namespace korvel::toolkit::ui {

class RepaintSource {
 public:
  using ListenerId = std::uint64_t;

  template <class L>
  static std::shared_ptr<const RepaintSource> of(std::shared_ptr<L> listenable) {
    if (!listenable) return nullptr;
    auto source = std::make_shared<RepaintSource>();
    source->_identity = listenable.get();
    source->_add = [listenable](std::function<void()> fn) {
      return ListenerId(listenable->addListener(std::move(fn)));
    };
    source->_remove = [listenable](ListenerId id) { listenable->removeListener(id); };
    return source;
  }

  ListenerId addListener(std::function<void()> fn) const { return _add(std::move(fn)); }
  void removeListener(ListenerId id) const { _remove(id); }
  // Whether both wrap the same object.
  bool same(const RepaintSource& other) const { return _identity == other._identity; }

 private:
  const void* _identity = nullptr;
  std::function<ListenerId(std::function<void()>)> _add;
  std::function<void(ListenerId)> _remove;
};

using RepaintSourceRef = std::shared_ptr<const RepaintSource>;

}  // namespace korvel::toolkit::ui
