#pragma once
// Weak references to scene objects and components. A Ref reads empty once its target is
// destroyed (or was never set); reaching through an empty one throws MissingReference, which the
// game loop catches around each hook call, so "the step that uses it fails for that frame".

#include <stdexcept>
#include <string>
#include <type_traits>

#include "platform/handle.hpp"

namespace rl {

class MissingReference : public std::runtime_error {
 public:
  explicit MissingReference(const std::string& what) : std::runtime_error(what) {}
};

// Name of T for error messages ("GameObject", "AudioSource", ...). Specialised by kind_name().
template <class T>
const char* ref_kind_name() {
  if constexpr (requires { T::kKindName; }) {
    return T::kKindName;
  } else {
    return "object";
  }
}

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : handle_(target ? static_cast<const Lifetime*>(target)->handle() : Handle{}) {}
  Ref(T& target) : Ref(&target) {}
  template <class U>
  requires std::is_base_of_v<T, U> Ref(const Ref<U>& other) : handle_(other.handle()) {}

  // The live target, or nullptr when unset or destroyed.
  T* get() const { return static_cast<T*>(HandleTable::resolve(handle_)); }
  bool alive() const { return get() != nullptr; }
  explicit operator bool() const { return alive(); }

  // The live target; throws MissingReference when there is none.
  T& operator*() const { return checked(); }
  T* operator->() const { return &checked(); }
  T& checked() const {
    T* t = get();
    if (!t) throw MissingReference(std::string("missing reference to a ") + ref_kind_name<T>());
    return *t;
  }

  Handle handle() const { return handle_; }
  void reset() { handle_ = {}; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }

 private:
  Handle handle_;
};

}  // namespace rl
