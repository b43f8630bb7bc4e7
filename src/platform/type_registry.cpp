/*
 * Keeps one TypeInfo per registered kind, looks kinds, fields and methods up by name, and turns a
 * JSON reference into an object through the loader's resolver. The entries are owned by types_
 * through unique_ptr, so the raw pointers in both maps stay good when the vector grows.
 */
#include "platform/type_registry.hpp"

#include <cassert>

#include "platform/game_object.hpp"

namespace rl {

GameObject* FieldReader::object(const nlohmann::json& j) {
  if (j.is_null()) return nullptr;
  // contains() has to run before the lookup, because indexing a const JSON object with a missing
  // key is undefined. The size test rejects a reference with extra keys.
  if (!j.is_object() || !j.contains("ref") || !j["ref"].is_string() || j.size() != 1)
    fail("expected a reference {\"ref\": \"id\"} or null");
  const std::string ref = j["ref"].get<std::string>();
  GameObject* o = resolve_ ? resolve_(ref, *this) : nullptr;
  if (!o) fail("dangling reference \"" + ref + "\": no object with that id in " + file_);
  return o;
}

void FieldTraits<Ref<GameObject>>::read(const nlohmann::json& j, FieldReader& r,
                                        Ref<GameObject>& out) {
  out = r.object(j);
}

const MethodInfo* TypeInfo::find_method(std::string_view method) const {
  // The result points into the vector, so adding another method to this kind may invalidate it.
  for (const auto& m : methods)
    if (m.name == method) return &m;
  return nullptr;
}

const FieldInfo* TypeInfo::find_field(std::string_view field) const {
  for (const auto& f : fields)
    if (f.name == field) return &f;
  return nullptr;
}

TypeInfo& TypeRegistry::make(std::type_index type, std::string name) {
  auto info = std::make_unique<TypeInfo>();
  info->name = name;
  info->index = types_.size();
  info->type = type;
  TypeInfo& ref = *info;
  types_.push_back(std::move(info));
  by_type_.emplace(type, &ref);  // the first kind of a class stays its entry
  // info_of() passes an empty name, so its entry is found by type but not by find() or names().
  if (!name.empty()) {
    assert(by_name_.find(name) == by_name_.end() && "a component name is registered once");
    by_name_[name] = &ref;
  }
  return ref;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
  auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : it->second;
}

std::vector<std::string> TypeRegistry::names() const {
  std::vector<std::string> out;
  for (const auto& [name, info] : by_name_) out.push_back(name);
  return out;
}

}  // namespace rl
