#pragma once

#include <concepts>
#include <memory>
#include <type_traits>
#include <utility>

namespace korvel::runtime::detail {

// A move-only void() callable: what a suspended coroutine's completion handler is held in
// (Asio handlers cannot be copied, so std::function cannot hold them).
class UniqueFunction {
 public:
  UniqueFunction() = default;
  template <class F>
    requires(!std::same_as<std::decay_t<F>, UniqueFunction> && std::invocable<std::decay_t<F>&>)
  UniqueFunction(F&& fn)  // NOLINT: implicit like std::function
      : _impl(std::make_unique<Impl<std::decay_t<F>>>(std::forward<F>(fn))) {}

  UniqueFunction(UniqueFunction&&) noexcept = default;
  UniqueFunction& operator=(UniqueFunction&&) noexcept = default;

  explicit operator bool() const { return static_cast<bool>(_impl); }
  void operator()() { _impl->call(); }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual void call() = 0;
  };
  template <class F>
  struct Impl final : Base {
    explicit Impl(F&& f) : fn(std::move(f)) {}
    explicit Impl(const F& f) : fn(f) {}
    void call() override { fn(); }
    F fn;
  };
  std::unique_ptr<Base> _impl;
};

}  // namespace korvel::runtime::detail
