// Ref<T>: a reference to a scene object, a transform or a component that reads as empty once its
// target has been destroyed. Objects and components are owned by the scene; refs never own.
#pragma once

#include <memory>

namespace platform {

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(const std::shared_ptr<T>& target) : target_(target) {}
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : target_(other.weak()) {}

  // The target, or nullptr once it is destroyed (or if none was ever set).
  [[nodiscard]] T* get() const noexcept {
    if (target_.expired()) return nullptr;
    return target_.lock().get();
  }
  [[nodiscard]] explicit operator bool() const noexcept { return !target_.expired(); }
  // Whether the target is gone; cheaper than get(), which has to take the target.
  [[nodiscard]] bool expired() const noexcept { return target_.expired(); }
  T* operator->() const noexcept { return get(); }
  T& operator*() const noexcept { return *get(); }

  [[nodiscard]] const std::weak_ptr<T>& weak() const noexcept { return target_; }
  [[nodiscard]] std::shared_ptr<T> lock() const noexcept { return target_.lock(); }

  friend bool operator==(const Ref& a, const Ref& b) noexcept { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) noexcept { return a.get() == b; }

 private:
  std::weak_ptr<T> target_;
};

}  // namespace platform
