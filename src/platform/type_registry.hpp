#pragma once
// The type registry: every component kind registers, next to its class, the name scene files use
// for it, a factory, its fields (name -> typed read from JSON, references included) and its public
// methods callable by name (delayed calls, UI buttons, animation events, scene events; an optional
// int argument). Method names are resolved to a MethodInfo once, when a call is requested.
//
//   void PlayerG1::register_type(TypeRegistry& r) {
//     r.add<PlayerG1>("PlayerG1")
//         .field("Timer", &PlayerG1::Timer)
//         .method<&PlayerG1::Over1>("Over1");
//   }

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/assets.hpp"
#include "platform/component.hpp"
#include "platform/field_range.hpp"
#include "platform/load_error.hpp"
#include "platform/math.hpp"
#include "platform/ref.hpp"

namespace rl {

class GameObject;
class Template;

// What a field reader needs from the loader: where it is (for errors), how to find the objects
// a reference names, and the asset store.
class FieldReader {
 public:
  using ObjectResolver = std::function<GameObject*(std::string_view ref, FieldReader&)>;
  FieldReader(std::string file, AssetStore& assets, ObjectResolver resolve)
      : file_(std::move(file)), assets_(assets), resolve_(std::move(resolve)) {}

  const std::string& file() const { return file_; }
  const std::string& path() const { return path_; }
  AssetStore& assets() { return assets_; }
  [[noreturn]] void fail(const std::string& reason) const { throw LoadError(file_, path_, reason); }

  // The object a reference names ({"ref": "id"} or {"ref": "id/Child/Grandchild"}); null -> none.
  GameObject* object(const nlohmann::json& j);

  // Scoped path: push a key or index while reading a nested value.
  class Scope {
   public:
    Scope(FieldReader& r, std::string_view key) : r_(r), size_(r.path_.size()) {
      r_.path_ += '/';
      r_.path_ += key;
    }
    Scope(FieldReader& r, std::size_t index) : Scope(r, std::to_string(index)) {}
    ~Scope() { r_.path_.resize(size_); }

   private:
    FieldReader& r_;
    std::size_t size_;
  };
  void set_path(std::string_view path) { path_.assign(path); }  // keeps the path's room

 private:
  std::string file_;
  std::string path_;
  AssetStore& assets_;
  ObjectResolver resolve_;
};

// How a field type reads from JSON. Specialise for new field types (FieldTraits<MyType>).
template <class T, class Enable = void>
struct FieldTraits;

template <>
struct FieldTraits<bool> {
  static void read(const nlohmann::json& j, FieldReader& r, bool& out) {
    if (!j.is_boolean()) r.fail("expected true or false");
    out = j.get<bool>();
  }
};
// A whole number of the JSON that fits an int, or nothing (4294967296 must not wrap to 0).
inline bool json_to_int(const nlohmann::json& j, int& out) {
  if (j.is_number_unsigned()) {
    const auto v = j.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return false;
    out = static_cast<int>(v);
    return true;
  }
  if (!j.is_number_integer()) return false;
  const auto v = j.get<std::int64_t>();
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  out = static_cast<int>(v);
  return true;
}
// A number of the JSON that is a finite float (1e39 would be infinity), or nothing.
inline bool json_to_float(const nlohmann::json& j, float& out) {
  if (!j.is_number()) return false;
  const double v = j.get<double>();
  if (!(std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max()))) return false;
  out = static_cast<float>(v);
  return true;
}

template <>
struct FieldTraits<int> {
  static void read(const nlohmann::json& j, FieldReader& r, int& out) {
    if (!j.is_number_integer()) r.fail("expected a whole number");
    if (!json_to_int(j, out)) r.fail("expected a whole number from -2147483648 to 2147483647");
  }
};
template <>
struct FieldTraits<float> {
  static void read(const nlohmann::json& j, FieldReader& r, float& out) {
    if (!j.is_number()) r.fail("expected a number");
    if (!json_to_float(j, out)) r.fail("expected a number from -3.4e38 to 3.4e38");
  }
};
template <>
struct FieldTraits<std::string> {
  static void read(const nlohmann::json& j, FieldReader& r, std::string& out) {
    if (!j.is_string()) r.fail("expected a string");
    out = j.get<std::string>();
  }
};
template <int N>
inline void read_floats(const nlohmann::json& j, FieldReader& r, float* out) {
  if (!j.is_array() || j.size() != N ||
      !std::all_of(j.begin(), j.end(), [](const auto& v) { return v.is_number(); }))
    r.fail("expected an array of " + std::to_string(N) + " numbers");
  for (int i = 0; i < N; ++i) {
    if (!json_to_float(j[static_cast<std::size_t>(i)], out[i]))
      r.fail("expected numbers from -3.4e38 to 3.4e38");
  }
}
template <>
struct FieldTraits<Vec2> {
  static void read(const nlohmann::json& j, FieldReader& r, Vec2& out) {
    read_floats<2>(j, r, &out.x);
  }
};
template <>
struct FieldTraits<Vec3> {
  static void read(const nlohmann::json& j, FieldReader& r, Vec3& out) {
    read_floats<3>(j, r, &out.x);
  }
};
// Rotations are written as Euler angles in degrees.
template <>
struct FieldTraits<Quat> {
  static void read(const nlohmann::json& j, FieldReader& r, Quat& out) {
    Vec3 e;
    read_floats<3>(j, r, &e.x);
    out = euler(e);
  }
};
template <>
struct FieldTraits<Ref<GameObject>> {
  static void read(const nlohmann::json& j, FieldReader& r, Ref<GameObject>& out);
};
// A reference to a component: the first component of that kind on the named object.
template <class T>
struct FieldTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static void read(const nlohmann::json& j, FieldReader& r, Ref<T>& out);
  static T* find_on(GameObject& o);
};
template <class A>
struct FieldTraits<Asset<A>> {
  static void read(const nlohmann::json& j, FieldReader& r, Asset<A>& out) {
    if (j.is_null()) {
      out = {};
      return;
    }
    if (!j.is_string()) r.fail("expected an asset path");
    const std::string path = j.get<std::string>();
    out = Asset<A>(r.assets().load<A>(path, r.file(), r.path()), path);
  }
};
template <class T>
struct FieldTraits<std::vector<T>> {
  static void read(const nlohmann::json& j, FieldReader& r, std::vector<T>& out) {
    if (!j.is_array()) r.fail("expected an array");
    out.clear();
    out.resize(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
      FieldReader::Scope s(r, i);
      FieldTraits<T>::read(j[i], r, out[i]);
    }
  }
};

inline void check_range(const float* v, int n, const FieldRange& range, FieldReader& r) {
  for (int i = 0; i < n; ++i) {
    if (!range.holds(v[i])) {
      char got[48];
      std::snprintf(got, sizeof got, "%g", static_cast<double>(v[i]));
      r.fail(n == 1 ? "expected a number " + range.text() + ", not " + got
                    : "expected numbers " + range.text() + "; item " + std::to_string(i) + " is " +
                          got);
    }
  }
}
inline void check_range(const float& v, const FieldRange& range, FieldReader& r) {
  check_range(&v, 1, range, r);
}
inline void check_range(const Vec2& v, const FieldRange& range, FieldReader& r) {
  check_range(&v.x, 2, range, r);
}
inline void check_range(const Vec3& v, const FieldRange& range, FieldReader& r) {
  check_range(&v.x, 3, range, r);
}

struct FieldInfo {
  std::string name;
  std::function<void(Component&, const nlohmann::json&, FieldReader&)> read;
};

struct MethodInfo {
  std::string name;
  void (*call)(Component&, int) = nullptr;
  bool takes_int = false;
};

enum Hook : unsigned {
  kHookFixedStep = 1u << 0,
  kHookUpdate = 1u << 1,
  kHookLateUpdate = 1u << 2,
  kHookCount = 3,
};

// Runs one hook (by bit index: 0 fixed_step, 1 update, 2 late_update) over a run of components of
// one kind, in order, skipping those the frame does not run.
using HookBatch = void (*)(Component* const* first, Component* const* last);

class TypeInfo {
 public:
  std::string name;
  std::size_t index = 0;  // the kind's place in its registry, in registration order
  std::type_index type = typeid(void);
  std::unique_ptr<Component> (*factory)() = nullptr;  // null: not creatable from scene files
  bool (*is_instance)(const Component&) = nullptr;
  // Remakes a component of this kind in its own place as a freshly made one (TypeBuilder::
  // reusable); null for kinds whose copies are always freed.
  void (*renew)(Component&) = nullptr;
  int execution_order = 0;
  unsigned hooks = 0;
  HookBatch batch[kHookCount] = {};  // for each hook the kind overrides
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;

  const MethodInfo* find_method(std::string_view method) const;
  const FieldInfo* find_field(std::string_view field) const;

  // What a kind made of a shared class is made of (a level's row for its family's class), set at
  // registration; the registry's owner keeps it alive. D must be the type it was set with.
  template <class D>
  const D& data() const {
    assert(data_ && data_type_ == std::type_index(typeid(D)) && "this kind carries no such data");
    return *static_cast<const D*>(data_);
  }
  template <class D>
  void set_data(const D& d) {
    data_ = &d;
    data_type_ = std::type_index(typeid(D));
  }

 private:
  const void* data_ = nullptr;
  std::type_index data_type_ = typeid(void);
};

template <auto Method>
struct MethodThunk;
template <class T, void (T::*M)()>
struct MethodThunk<M> {
  using Class = T;
  static constexpr bool kTakesInt = false;
  static void call(Component& c, int) { (static_cast<T&>(c).*M)(); }
};
template <class T, void (T::*M)(int)>
struct MethodThunk<M> {
  using Class = T;
  static constexpr bool kTakesInt = true;
  static void call(Component& c, int a) { (static_cast<T&>(c).*M)(a); }
};

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class F, class C>
  requires std::is_base_of_v<C, T> TypeBuilder& field(std::string name, F C::*member) {
    info_.fields.push_back(
        {std::move(name), [member](Component& c, const nlohmann::json& j, FieldReader& r) {
           FieldTraits<F>::read(j, r, static_cast<T&>(c).*member);
         }});
    return *this;
  }
  // A number field (float, Vec2, Vec3) whose values must lie in `range`.
  template <class F, class C>
  requires std::is_base_of_v<C, T> TypeBuilder& field(std::string name, F C::*member,
                                                      FieldRange range) {
    info_.fields.push_back(
        {std::move(name), [member, range](Component& c, const nlohmann::json& j, FieldReader& r) {
           F value{};
           FieldTraits<F>::read(j, r, value);
           check_range(value, range, r);
           static_cast<T&>(c).*member = value;
         }});
    return *this;
  }
  // A kind whose spawned copies may be made again in place of freed and allocated (a one-object
  // template of such kinds keeps its destroyed copies for its next spawns). Only for kinds whose
  // destruction does nothing but free their own members, made without arguments or throwing.
  TypeBuilder& reusable() {
    static_assert(std::is_default_constructible_v<T> && !std::is_abstract_v<T>);
    info_.renew = [](Component& c) {
      T& t = static_cast<T&>(c);
      t.~T();
      ::new (static_cast<void*>(&t)) T();
    };
    return *this;
  }
  // A field read by a function of the component's own (for values that need converting).
  TypeBuilder& field(std::string name, void (*read)(T&, const nlohmann::json&, FieldReader&)) {
    info_.fields.push_back(
        {std::move(name), [read](Component& c, const nlohmann::json& j, FieldReader& r) {
           read(static_cast<T&>(c), j, r);
         }});
    return *this;
  }
  template <auto Method>
  TypeBuilder& method(std::string name) {
    using Thunk = MethodThunk<Method>;
    static_assert(std::is_base_of_v<typename Thunk::Class, T>);
    info_.methods.push_back({std::move(name), &Thunk::call, Thunk::kTakesInt});
    return *this;
  }
  // The kind's own pass over a run of its components for the update hook, called in place of
  // update() on each (TypeInfo::batch); the kind still overrides update(), which the pass must
  // do for each component of the run, in order, as the plain batch would.
  TypeBuilder& update_pass(HookBatch pass) {
    assert((info_.hooks & kHookUpdate) && "a pass stands for the kind's update()");
    info_.batch[1] = pass;
    return *this;
  }
  TypeBuilder& order(int execution_order) {
    info_.execution_order = execution_order;
    return *this;
  }
  // The data this kind is made of (see TypeInfo::data); kept alive by the caller.
  template <class D>
  TypeBuilder& data(const D& d) {
    info_.set_data(d);
    return *this;
  }
  const TypeInfo& info() const { return info_; }

 private:
  TypeInfo& info_;
};

// The hook called directly, not through the virtual table, so the compiler can inline it into the
// loop over the kind's run of components: the frame then costs little more than a plain loop.
// A component's kind is exactly T (TypeInfo::type), so the direct call is the one the virtual
// call would make.
template <class T, unsigned Hook>
void run_hook_batch(Component* const* it, Component* const* last) {
  for (; it != last; ++it) {
    Component* c = *it;
    if (!c->runs_hooks()) continue;
    try {
      T& t = static_cast<T&>(*c);
      if constexpr (Hook == 0)
        t.T::fixed_step();
      else if constexpr (Hook == 1)
        t.T::update();
      else
        t.T::late_update();
    } catch (...) {
      report_hook_failure(*c, Hook);
    }
  }
}

template <class T>
void set_hooks(TypeInfo& info) {
  info.hooks = 0;
  if constexpr (!std::is_same_v<decltype(&T::fixed_step), decltype(&Component::fixed_step)>) {
    info.hooks |= kHookFixedStep;
    info.batch[0] = &run_hook_batch<T, 0>;
  }
  if constexpr (!std::is_same_v<decltype(&T::update), decltype(&Component::update)>) {
    info.hooks |= kHookUpdate;
    info.batch[1] = &run_hook_batch<T, 1>;
  }
  if constexpr (!std::is_same_v<decltype(&T::late_update), decltype(&Component::late_update)>) {
    info.hooks |= kHookLateUpdate;
    info.batch[2] = &run_hook_batch<T, 2>;
  }
}

class TypeRegistry {
 public:
  // Registers kind T under `name` (the name scene files use). Registering a name twice is a bug.
  // One class may be registered under several names (a family: one kind per level, each with
  // its data); info_of<T>() then names the first of them.
  template <class T>
  TypeBuilder<T> add(std::string name) {
    TypeInfo& info = make(std::type_index(typeid(T)), std::move(name));
    if constexpr (std::is_default_constructible_v<T>) {
      info.factory = []() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
    }
    info.is_instance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
    set_hooks<T>(info);
    return TypeBuilder<T>(info);
  }

  const TypeInfo* find(std::string_view name) const;
  // The registered info for T; a kind created in code without registration gets an unnamed entry.
  template <class T>
  const TypeInfo& info_of() {
    auto it = by_type_.find(std::type_index(typeid(T)));
    if (it != by_type_.end()) return *it->second;
    TypeInfo& info = make(std::type_index(typeid(T)), {});
    info.name = typeid(T).name();
    if constexpr (std::is_default_constructible_v<T>) {
      info.factory = []() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
    }
    info.is_instance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
    set_hooks<T>(info);
    return info;
  }
  std::vector<std::string> names() const;
  std::size_t size() const { return types_.size(); }

 private:
  TypeInfo& make(std::type_index type, std::string name);
  std::vector<std::unique_ptr<TypeInfo>> types_;
  std::map<std::string, TypeInfo*, std::less<>> by_name_;
  std::map<std::type_index, TypeInfo*> by_type_;
};

}  // namespace rl

#include "platform/game_object.hpp"

namespace rl {
template <class T>
void FieldTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>>::read(
    const nlohmann::json& j, FieldReader& r, Ref<T>& out) {
  GameObject* o = r.object(j);
  if (!o) {
    out = nullptr;
    return;
  }
  T* c = find_on(*o);
  if (!c) {
    const char* kind = ref_kind_name<T>();
    r.fail("object \"" + o->name() + "\" has no " +
           (kind == Component::kKindName ? std::string("component of the kind this field needs")
                                         : std::string(kind) + " component"));
  }
  out = c;
}
template <class T>
T* FieldTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>>::find_on(GameObject& o) {
  return o.get_component<T>();
}
}  // namespace rl
