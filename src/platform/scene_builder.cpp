/*
 * Builds game objects from parsed JSON in two passes. SceneBuild::object walks an entry
 * recursively, makes objects and components, records ids and queues each set of component fields;
 * assign_fields then reads that queue, so a reference may name an object that stands later in the
 * file. SceneBuilder runs both passes with the new objects held in a local list and moves them
 * into the scene after the second pass, so a throw destroys them instead. The JSON must stay in
 * place until the second pass is done, because the queue points into it.
 */
#include "platform/scene_builder.hpp"

#include <atomic>
#include <map>
#include <set>

#include "platform/engine.hpp"
#include "platform/layers.hpp"

namespace rl {

using nlohmann::json;

// Checks the outer shape and the lifetime; what stands inside the root object is checked when
// SceneBuild::object walks it, which validate() can force early.
Template Template::load(const json& j, const std::string& file, AssetStore&) {
  if (!j.is_object()) throw LoadError(file, "", "a template file is an object {\"object\": {...}}");
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key() != "object" && it.key() != "comment")
      throw LoadError(file, "/" + it.key(), "unknown key (a template has \"object\")");
  }
  if (!j.contains("object") || !j["object"].is_object())
    throw LoadError(file, "/object", "missing the template's root object");
  // Shared by all loads and atomic, so two threads loading at once still get different numbers.
  // Relaxed order is enough since the number orders nothing else. The added 1 makes the first
  // serial 1 and leaves 0 to a default-made Template.
  static std::atomic<std::uint64_t> serials{0};
  Template t;
  t.serial_ = serials.fetch_add(1, std::memory_order_relaxed) + 1;
  t.path_ = file;
  // A deep copy, so the template does not depend on the parsed file afterwards.
  t.root_ = j["object"];
  if (t.root_.contains("lifetime")) {
    const json& l = t.root_["lifetime"];
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused as well.
    if (!l.is_number() || !(l.get<double>() >= 0.0 && l.get<double>() <= 1e6))
      throw LoadError(file, "/object/lifetime", "expected a number of seconds from 0 to 1000000");
    t.lifetime_ = l.get<float>();
  }
  return t;
}

namespace {

// Bounds recursion when a template includes itself. A scene entry starts at depth 0 and each
// template adds one, so a chain of eight is built and a ninth is refused.
constexpr int kMaxTemplateDepth = 8;

// The ids of one scene file or of one copy of a template. Each copy gets a scope of its own, so
// twenty copies of a template with an id "body" do not clash.
struct IdScope {
  std::string file;
  std::map<std::string, GameObject*, std::less<>> ids;
  // Where each id was first used, kept for the message about a duplicate.
  std::map<std::string, std::string, std::less<>> first_path;
  std::set<std::string, std::less<>> once_ids;  // ids inside objects built only once
};

// A set of fields waiting for assign_fields. The pointers own nothing: component, JSON and scope
// must all stay at their addresses until then. The scope is that of the file the fields were
// written in, which decides how references resolve and which file an error names.
struct PendingFields {
  Component* component;
  const json* fields;
  std::string path;
  IdScope* scope;
};

// A key missing from this set is refused on any object, so a new key must be added here as well as
// handled in object().
const std::set<std::string, std::less<>> kObjectKeys = {
    "id",       "name",       "tag",       "layer",    "active",   "position", "rotation", "scale",
    "template", "components", "overrides", "children", "lifetime", "once",     "comment"};

}  // namespace

// The state of one build. Call new_scope() first, then object() for each root, then
// assign_fields() once. The counters run across all roots and nested templates, so an instance
// must not be reused for a second build.
class SceneBuild {
 public:
  SceneBuild(Engine& engine, Scene& scene, std::vector<std::unique_ptr<GameObject>>& out)
      : engine_(engine), scene_(scene), out_(out) {}

  // The first call must be for the file being built, because too_many() blames the front scope.
  IdScope& new_scope(const std::string& file) {
    scopes_.push_back(std::make_unique<IdScope>());
    scopes_.back()->file = file;
    return *scopes_.back();
  }

  GameObject& object(const json& e, const std::string& path, IdScope& scope, GameObject* parent,
                     int depth);
  void assign_fields();

 private:
  [[noreturn]] void fail(const IdScope& scope, const std::string& path, const std::string& why) {
    throw LoadError(scope.file, path, why);
  }
  // The file being built is at fault, not the template where the count ran out.
  [[noreturn]] void too_many(const char* what, std::size_t limit, const IdScope& scope,
                             const std::string& path) {
    const IdScope& top = *scopes_.front();
    std::string where = path;
    // Adds the inner file when the limit was hit inside a copied template, since the path alone
    // would then seem to belong to the top file.
    if (&scope != &top) where += " of " + scope.file;
    throw LoadError(top.file, "",
                    "more than " + std::to_string(limit) + " " + what +
                        " once its templates are copied in (reached at " + where + ")");
  }
  Component& make_component(GameObject& o, const json& c, const std::string& path, IdScope& scope);
  void apply_values(GameObject& o, const json& e, const std::string& path, IdScope& scope);

  Engine& engine_;
  Scene& scene_;
  std::vector<std::unique_ptr<GameObject>>& out_;
  // Held by pointer so that the references given out by new_scope() stay valid while the vector
  // grows.
  std::vector<std::unique_ptr<IdScope>> scopes_;
  std::vector<PendingFields> pending_;
  std::size_t objects_ = 0;
  std::size_t components_ = 0;
  bool in_once_ = false;  // building an object marked "once" (or one of its children)
};

// Sets just the values present in the entry. With a template this runs first for the template's
// root and then for the entry that copies it, on the same object, so the entry wins where both
// give a value and the template's other values stay.
void SceneBuild::apply_values(GameObject& o, const json& e, const std::string& path,
                              IdScope& scope) {
  // No reference resolver is passed: the values read here are plain names, flags and vectors.
  FieldReader r(scope.file, engine_.assets(), nullptr);
  // Points the reader at the key before the value is read, so a failure names for example
  // "/objects/3/position". Call it only for a key that is present: operator[] on a const json does
  // not insert a missing one.
  auto at = [&](const char* key) {
    r.set_path(path + "/" + key);
    return e[key];
  };
  if (e.contains("name")) {
    std::string name;
    FieldTraits<std::string>::read(at("name"), r, name);
    o.set_name(std::move(name));
  }
  if (e.contains("tag")) {
    std::string tag;
    FieldTraits<std::string>::read(at("tag"), r, tag);
    o.set_tag(std::move(tag));
  }
  if (e.contains("layer")) {
    // at() returns a copy; binding it to a const reference keeps it alive to the end of this
    // block.
    const json& l = at("layer");
    if (l.is_string()) {
      int layer = layer_from_name(l.get<std::string>());
      if (layer < 0) r.fail("unknown layer \"" + l.get<std::string>() + "\"");
      o.set_layer(layer);
    } else if (int n = -1; json_to_int(l, n) && n >= 0 && n < kLayerCount) {
      o.set_layer(n);
    } else {
      r.fail("expected a layer name or a number from 0 to 31");
    }
  }
  if (e.contains("active")) {
    bool active = true;
    FieldTraits<bool>::read(at("active"), r, active);
    // Written straight to the member, so no activation code runs while the scene is still being
    // built.
    o.active_self_ = active;
  }
  if (e.contains("position")) {
    Vec3 p;
    FieldTraits<Vec3>::read(at("position"), r, p);
    check_range(p, kPlace, r);
    o.set_local_position(p);
  }
  if (e.contains("rotation")) {
    Quat q;
    FieldTraits<Quat>::read(at("rotation"), r, q);
    o.set_local_rotation(q);
  }
  if (e.contains("scale")) {
    Vec3 s;
    FieldTraits<Vec3>::read(at("scale"), r, s);
    o.set_local_scale(s);
  }
}

// Attaches the component at once but only queues its fields, as they may refer to objects not made
// yet.
Component& SceneBuild::make_component(GameObject& o, const json& c, const std::string& path,
                                      IdScope& scope) {
  if (!c.is_object()) fail(scope, path, "expected a component {\"type\": ..., \"fields\": {...}}");
  for (auto it = c.begin(); it != c.end(); ++it) {
    if (it.key() != "type" && it.key() != "enabled" && it.key() != "fields" &&
        it.key() != "comment")
      fail(scope, path + "/" + it.key(), "unknown key (a component has type, enabled, fields)");
  }
  if (!c.contains("type") || !c["type"].is_string())
    fail(scope, path + "/type", "missing the component's type");
  const std::string type = c["type"].get<std::string>();
  const TypeInfo* info = engine_.registry().find(type);
  // A kind can be registered without a factory; a file cannot create one of those.
  if (!info || !info->factory)
    fail(scope, path + "/type", "unknown component kind \"" + type + "\"");
  // Counted before the component is made: number 110,000 passes and the next one throws.
  if (++components_ > kMaxBuildComponents) too_many("components", kMaxBuildComponents, scope, path);
  Component& comp = engine_.attach(o, info->factory(), *info);
  if (c.contains("enabled")) {
    if (!c["enabled"].is_boolean()) fail(scope, path + "/enabled", "expected true or false");
    comp.enabled_ = c["enabled"].get<bool>();
  }
  if (c.contains("fields")) {
    if (!c["fields"].is_object()) fail(scope, path + "/fields", "expected an object of fields");
    pending_.push_back({&comp, &c["fields"], path + "/fields", &scope});
  }
  return comp;
}

// Makes the object for one entry, or fills in the copy of a template, and returns it. The order
// matters: the template comes first so the entry's values land on top, and overrides come last so
// that find_path can see children added by the entry itself. The depth counts nested templates,
// not levels of children.
GameObject& SceneBuild::object(const json& e, const std::string& path, IdScope& scope,
                               GameObject* parent, int depth) {
  if (!e.is_object()) fail(scope, path, "expected an object entry");
  for (auto it = e.begin(); it != e.end(); ++it) {
    if (!kObjectKeys.contains(it.key())) fail(scope, path + "/" + it.key(), "unknown key");
  }
  if (e.contains("lifetime") && depth == 0 && path != "/object")
    fail(scope, path + "/lifetime", "only a template's root object has a lifetime");
  // A template cannot carry the key even on its root: a copied root has the depth of its entry
  // plus one, and build_template starts at depth 1.
  if (e.contains("once") && (parent || depth != 0 || path == "/object" || !e["once"].is_boolean()))
    fail(scope, path + "/once", "\"once\" is true or false, on a root object of a scene file");

  const bool once_root = e.contains("once") && e["once"] == true;
  // Set before anything inside is built, so ids in its children and templates are noted too. A
  // plain flag is enough because such an object has no parent and so cannot sit inside another.
  if (once_root) in_once_ = true;
  GameObject* o = nullptr;
  if (e.contains("template")) {
    const json& t = e["template"];
    if (!t.is_string()) fail(scope, path + "/template", "expected a template path");
    if (depth >= kMaxTemplateDepth)
      fail(scope, path + "/template", "templates nest too deep (a template includes itself?)");
    auto tmpl =
        engine_.assets().load<Template>(t.get<std::string>(), scope.file, path + "/template");
    IdScope& inner = new_scope(tmpl->path());
    // The template's root becomes this entry's object, directly under the parent, with no wrapper
    // between them. Paths restart at "/object" because errors in there name the template's file.
    o = &object(tmpl->root(), "/object", inner, parent, depth + 1);
  } else {
    // Reached once per real object: an entry with a template leaves the counting to the root it
    // copies.
    if (++objects_ > kMaxBuildObjects) too_many("objects", kMaxBuildObjects, scope, path);
    // The list owns parents and children alike, and holds them by pointer, so the addresses kept
    // in ids and in the queue survive its growth.
    out_.push_back(std::make_unique<GameObject>(engine_, &scene_, "GameObject"));
    o = out_.back().get();
    if (parent) o->set_parent(parent, false);
  }

  apply_values(*o, e, path, scope);

  if (e.contains("id")) {
    const json& id = e["id"];
    // A slash is refused because a reference is split at its first one to part the id from the
    // child path.
    if (!id.is_string() || id.get<std::string>().empty() ||
        id.get<std::string>().find('/') != std::string::npos)
      fail(scope, path + "/id", "expected a non-empty id without '/'");
    const std::string key = id.get<std::string>();
    if (auto it = scope.first_path.find(key); it != scope.first_path.end())
      fail(scope, path + "/id", "duplicate id \"" + key + "\" (first used at " + it->second + ")");
    // Goes into the scope of the entry, not of the template it copies, so one object may have an
    // id in each.
    scope.ids[key] = o;
    scope.first_path[key] = path + "/id";
    if (in_once_) scope.once_ids.insert(key);
  }

  if (e.contains("components")) {
    const json& list = e["components"];
    if (!list.is_array()) fail(scope, path + "/components", "expected an array of components");
    for (std::size_t i = 0; i < list.size(); ++i)
      make_component(*o, list[i], path + "/components/" + std::to_string(i), scope);
  }
  if (e.contains("children")) {
    const json& list = e["children"];
    if (!list.is_array()) fail(scope, path + "/children", "expected an array of objects");
    // Children share the scope and depth of their parent, so an id must be unique across the whole
    // file, not just among siblings.
    for (std::size_t i = 0; i < list.size(); ++i)
      object(list[i], path + "/children/" + std::to_string(i), scope, o, depth);
  }
  if (e.contains("overrides")) {
    const json& list = e["overrides"];
    if (!list.is_array()) fail(scope, path + "/overrides", "expected an array of overrides");
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string p = path + "/overrides/" + std::to_string(i);
      const json& ov = list[i];
      if (!ov.is_object() || !ov.contains("type") || !ov["type"].is_string() ||
          !ov.contains("fields") || !ov["fields"].is_object())
        fail(scope, p, "expected {\"object\": \"Child/Path\", \"type\": ..., \"fields\": {...}}");
      for (auto it = ov.begin(); it != ov.end(); ++it) {
        if (it.key() != "object" && it.key() != "type" && it.key() != "fields")
          fail(scope, p + "/" + it.key(), "unknown key");
      }
      // Without an "object" path the override applies to the entry's own object.
      GameObject* target = o;
      if (ov.contains("object")) {
        if (!ov["object"].is_string()) fail(scope, p + "/object", "expected a child path");
        target = o->find_path(ov["object"].get<std::string>());
        if (!target)
          fail(scope, p + "/object", "no child \"" + ov["object"].get<std::string>() + "\"");
      }
      const std::string type = ov["type"].get<std::string>();
      const TypeInfo* info = engine_.registry().find(type);
      // Unlike make_component, this needs no factory, since the component already exists.
      if (!info) fail(scope, p + "/type", "unknown component kind \"" + type + "\"");
      Component* found = nullptr;
      for (const auto& c : target->components())
        if (&c->type() == info) {
          found = c.get();
          break;
        }
      if (!found) fail(scope, p + "/type", "the object has no " + type + " to override");
      // Queued after the template's own fields and therefore written later: if the template gives
      // a field 1 and the override gives 2, it ends as 2, and fields the override does not name
      // keep the template's value. References in it use the ids of the file that holds the
      // override.
      pending_.push_back({found, &ov["fields"], p + "/fields", &scope});
    }
  }
  if (once_root) in_once_ = false;
  return *o;
}

// The second pass, run when all objects and ids exist. It keeps the order of the queue, which is
// what lets overrides win.
void SceneBuild::assign_fields() {
  for (const PendingFields& pf : pending_) {
    IdScope& scope = *pf.scope;
    FieldReader reader(scope.file, engine_.assets(),
                       [&scope](std::string_view ref, FieldReader& r) -> GameObject* {
                         // "clock/Hand/Tip" splits at index 5 into the id "clock" and the path
                         // "Hand/Tip". With no slash, substr(0, npos) gives the whole text as the
                         // id.
                         const auto slash = ref.find('/');
                         // A later load leaves such an object out: nothing may hold it.
                         if (scope.once_ids.contains(ref.substr(0, slash)))
                           r.fail("reference \"" + std::string(ref) +
                                  "\" to an object built only once (\"once\")");
                         auto it = scope.ids.find(ref.substr(0, slash));
                         if (it == scope.ids.end()) return nullptr;
                         if (slash == std::string_view::npos) return it->second;
                         return it->second->find_path(ref.substr(slash + 1));
                       });
    const TypeInfo& type = pf.component->type();
    for (auto it = pf.fields->begin(); it != pf.fields->end(); ++it) {
      const FieldInfo* field = type.find_field(it.key());
      // Set before the check for an unknown field, so that failure names the key as well.
      reader.set_path(pf.path + "/" + it.key());
      if (!field) reader.fail("unknown field \"" + it.key() + "\" of " + type.name);
      field->read(*pf.component, it.value(), reader);
    }
  }
}

void SceneBuilder::build_scene(const json& file, const std::string& file_name, Scene& scene,
                               bool again) {
  if (!file.is_object())
    throw LoadError(file_name, "", "a scene file is an object {\"objects\": [...]}");
  for (auto it = file.begin(); it != file.end(); ++it) {
    if (it.key() != "objects" && it.key() != "comment" && it.key() != "runs_while_held")
      throw LoadError(file_name, "/" + it.key(),
                      "unknown key (a scene has \"objects\" and may say \"runs_while_held\")");
  }
  if (file.contains("runs_while_held") && !file["runs_while_held"].is_boolean())
    throw LoadError(file_name, "/runs_while_held", "true or false");
  // The check above comes first because value() throws the JSON library's own type error, not a
  // LoadError, when the key holds something other than a boolean.
  scene.runs_while_held_ = file.value("runs_while_held", false);
  if (!file.contains("objects") || !file["objects"].is_array())
    throw LoadError(file_name, "/objects", "missing the array of objects");
  std::vector<std::unique_ptr<GameObject>> made;
  SceneBuild build(engine_, scene, made);
  IdScope& scope = build.new_scope(file_name);
  const json& list = file["objects"];
  for (std::size_t i = 0; i < list.size(); ++i) {
    const json& e = list[i];
    // Kept services (the ad controller) live on from the first load; a later load of the same
    // scene does not make a second one. References to such an object from the file read empty.
    if (again && e.is_object() && e.contains("once") && e["once"] == true) continue;
    // The index is the one in the file even after entries were skipped, so error paths still match
    // what the author of the scene sees.
    build.object(e, "/objects/" + std::to_string(i), scope, nullptr, 0);
  }
  build.assign_fields();
  // Moving the pointers leaves the objects at their addresses, so links between them stay valid.
  for (auto& o : made) scene.objects_.push_back(std::move(o));
}

// Starts at depth 1 because the template itself counts as the first level, giving the same limit
// as a copy made from a scene entry. The returned reference stays good after the move, since the
// scene then owns the same object.
GameObject& SceneBuilder::build_template(const Template& tmpl, Scene& scene) {
  std::vector<std::unique_ptr<GameObject>> made;
  SceneBuild build(engine_, scene, made);
  IdScope& scope = build.new_scope(tmpl.path());
  GameObject& root = build.object(tmpl.root(), "/object", scope, nullptr, 1);
  build.assign_fields();
  for (auto& o : made) scene.objects_.push_back(std::move(o));
  return root;
}

// Goes through the full build, nested templates and field values included, and lets a LoadError
// pass to the caller. The copy is destroyed with the scratch scene.
void SceneBuilder::validate(const Template& tmpl) {
  Scene scratch("(template check)");
  build_template(tmpl, scratch);
}

}  // namespace rl
