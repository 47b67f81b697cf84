// The registry of component types: how to create each one, the fields a scene file may fill in
// (with their checks), and the methods that may be called by name (delayed calls and the scene's
// own wiring: a control's press, an animation event, a trigger).
//
//   registry.add<Enemy>("Enemy")
//       .field("Enemyspeed", &Enemy::Enemyspeed).positive();
//   registry.add<Enemy>("Enemy").method("checkifisdieinvok", &Enemy::checkifisdieinvok);
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/component.h"
#include "platform/field_traits.h"

namespace platform {

using CallArg = std::variant<std::monostate, bool, int, float, std::string>;

enum class ArgKind { None, Bool, Int, Float, String };
const char* argKindName(ArgKind kind);

struct MethodInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const CallArg&)> call;
};

template <class T>
struct FieldSpec {
  std::string name;
  bool optional = false;
  std::function<std::optional<std::string>(T&, const nlohmann::json&, LoadContext&)> load;
  std::vector<std::function<std::optional<std::string>(const T&)>> checks;
};

// The fields of a component or of a value record, loaded from a JSON object.
template <class T>
class FieldList {
 public:
  std::vector<FieldSpec<T>> specs;

  // Loads every field; reports missing, unknown and bad ones. `ignored` keys are not fields.
  void loadAll(T& target, const nlohmann::json& j, LoadContext& ctx,
               std::initializer_list<std::string_view> ignored = {}) const {
    if (!j.is_object()) {
      ctx.problem("expected an object with fields, got " + describeJson(j));
      return;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool known = false;
      for (auto k : ignored) known = known || it.key() == k;
      for (const auto& s : specs) known = known || it.key() == s.name;
      if (!known) {
        ctx.pushPath("\"" + it.key() + "\"");
        ctx.problem("unknown field" + knownList());
        ctx.popPath();
      }
    }
    for (const auto& s : specs) {
      ctx.pushPath("\"" + s.name + "\"");
      auto it = j.find(s.name);
      if (it == j.end()) {
        if (!s.optional) ctx.problem("missing; it must be given");
      } else if (auto err = s.load(target, *it, ctx)) {
        ctx.problem(*err);
      } else {
        for (const auto& check : s.checks) {
          if (auto bad = check(target)) ctx.problem(*bad);
        }
      }
      ctx.popPath();
    }
  }

 private:
  std::string knownList() const {
    std::string s = " (known fields:";
    for (const auto& f : specs) s += " " + f.name;
    return specs.empty() ? " (this type has no fields)" : s + ")";
  }
};

// A field as a scene file sees it: its key and whether it may be left out.
struct FieldSummary {
  std::string name;
  bool optional = false;
};

struct TypeInfo {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::shared_ptr<Component>()> create;
  std::function<void(Component&, const nlohmann::json&, LoadContext&)> loadFields;
  std::function<void(const Component&, LoadContext&)> checkWhole;
  std::vector<std::string> fieldNames;
  std::vector<MethodInfo> methods;
  // Every field in registration order, with its options as they stand now.
  std::function<std::vector<FieldSummary>()> fieldSummaries;

  [[nodiscard]] const MethodInfo* findMethod(std::string_view method) const {
    for (const auto& m : methods) {
      if (m.name == method) return &m;
    }
    return nullptr;
  }
};

template <class C, class F>
class FieldOptions {
 public:
  FieldOptions(FieldList<C>& list, std::size_t index) : list_(&list), index_(index) {}
  // The field may be left out; it then keeps the value the type gives it.
  FieldOptions& optional() {
    entry().optional = true;
    return *this;
  }
  FieldOptions& check(std::function<std::optional<std::string>(const F&)> test, F C::*member) {
    entry().checks.push_back([test, member](const C& c) { return test(c.*member); });
    return *this;
  }

 protected:
  FieldSpec<C>& entry() { return list_->specs[index_]; }
  FieldList<C>* list_;
  std::size_t index_;
};

template <class C>
class TypeBuilder;

// Field options with the checks that fit the field's type.
template <class C, class F>
class TypedField : public FieldOptions<C, F> {
 public:
  TypedField(FieldList<C>& list, std::size_t index, F C::*member)
      : FieldOptions<C, F>(list, index), member_(member) {}
  TypedField& optional() {
    FieldOptions<C, F>::optional();
    return *this;
  }
  TypedField& positive() requires std::is_arithmetic_v<F> {
    auto m = member_;
    this->entry().checks.push_back([m](const C& c) -> std::optional<std::string> {
      if (c.*m > F(0)) return std::nullopt;
      return "expected a number above 0, got " + std::to_string(c.*m);
    });
    return *this;
  }
  TypedField& atLeast(F low) requires std::is_arithmetic_v<F> {
    auto m = member_;
    this->entry().checks.push_back([m, low](const C& c) -> std::optional<std::string> {
      if (c.*m >= low) return std::nullopt;
      return "expected a number of at least " + std::to_string(low) + ", got " +
             std::to_string(c.*m);
    });
    return *this;
  }
  TypedField& minSize(std::size_t n) {
    auto m = member_;
    this->entry().checks.push_back([m, n](const C& c) -> std::optional<std::string> {
      if ((c.*m).size() >= n) return std::nullopt;
      return "expected at least " + std::to_string(n) + " entries, got " +
             std::to_string((c.*m).size());
    });
    return *this;
  }
  TypedField& size(std::size_t n) {
    auto m = member_;
    this->entry().checks.push_back([m, n](const C& c) -> std::optional<std::string> {
      if ((c.*m).size() == n) return std::nullopt;
      return "expected exactly " + std::to_string(n) + " entries, got " +
             std::to_string((c.*m).size());
    });
    return *this;
  }
  // Every reference in the field must be set (no null entries).
  TypedField& notEmpty() {
    auto m = member_;
    this->entry().checks.push_back([m](const C& c) -> std::optional<std::string> {
      if (!(c.*m).empty()) return std::nullopt;
      return std::string("expected at least one entry, got none");
    });
    return *this;
  }

 private:
  F C::*member_;
};

// Builds the field list of a value record (a struct held inside a component's field).
template <class S>
class StructBuilder {
 public:
  explicit StructBuilder(FieldList<S>& list) : list_(&list) {}
  template <class F>
  TypedField<S, F> field(std::string name, F S::*member) {
    return addField(*list_, std::move(name), member);
  }

  template <class T, class F>
  static TypedField<T, F> addField(FieldList<T>& list, std::string name, F T::*member) {
    FieldSpec<T> field;
    field.name = std::move(name);
    field.load = [member](T& target, const nlohmann::json& j, LoadContext& ctx) {
      return FieldTraits<F>::load(target.*member, j, ctx);
    };
    list.specs.push_back(std::move(field));
    return TypedField<T, F>(list, list.specs.size() - 1, member);
  }

 private:
  FieldList<S>* list_;
};

template <class S>
requires requires(StructBuilder<S>& b) {
  S::describeFields(b);
}
struct FieldTraits<S> {
  static const FieldList<S>& fields() {
    static const FieldList<S> list = [] {
      FieldList<S> l;
      StructBuilder<S> b(l);
      S::describeFields(b);
      return l;
    }();
    return list;
  }
  static std::optional<std::string> load(S& out, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_object()) return "expected an object, got " + describeJson(j);
    fields().loadAll(out, j, ctx);
    return std::nullopt;
  }
};

class TypeRegistry {
 public:
  // The registry every world uses; the platform's own types are in it from the start.
  static TypeRegistry& global();

  template <class C>
  TypeBuilder<C> add(std::string name);

  [[nodiscard]] const TypeInfo* find(std::string_view name) const;
  [[nodiscard]] const TypeInfo* find(std::type_index type) const;
  [[nodiscard]] std::vector<const TypeInfo*> all() const;

 private:
  TypeInfo& entry(std::string name, std::type_index type);
  std::vector<std::unique_ptr<TypeInfo>> types_;
};

template <class C>
class TypeBuilder {
 public:
  TypeBuilder(TypeInfo& info, std::shared_ptr<FieldList<C>> list) : info_(&info), list_(list) {}

  template <class F>
  TypedField<C, F> field(std::string name, F C::*member) {
    info_->fieldNames.push_back(name);
    return StructBuilder<C>::addField(*list_, std::move(name), member);
  }
  TypeBuilder& method(std::string name, void (C::*m)()) {
    info_->methods.push_back({std::move(name), ArgKind::None,
                              [m](Component& c, const CallArg&) { (static_cast<C&>(c).*m)(); }});
    return *this;
  }
  TypeBuilder& method(std::string name, void (C::*m)(bool)) {
    info_->methods.push_back({std::move(name), ArgKind::Bool, [m](Component& c, const CallArg& a) {
                                (static_cast<C&>(c).*m)(std::get<bool>(a));
                              }});
    return *this;
  }
  TypeBuilder& method(std::string name, void (C::*m)(int)) {
    info_->methods.push_back({std::move(name), ArgKind::Int, [m](Component& c, const CallArg& a) {
                                (static_cast<C&>(c).*m)(std::get<int>(a));
                              }});
    return *this;
  }
  // A check of the whole component once its fields are loaded (fields that must agree).
  TypeBuilder& check(std::function<void(const C&, LoadContext&)> test) {
    auto previous = info_->checkWhole;
    info_->checkWhole = [previous, test](const Component& c, LoadContext& ctx) {
      if (previous) previous(c, ctx);
      test(static_cast<const C&>(c), ctx);
    };
    return *this;
  }

 private:
  TypeInfo* info_;
  std::shared_ptr<FieldList<C>> list_;
};

template <class C>
TypeBuilder<C> TypeRegistry::add(std::string name) {
  TypeInfo& info = entry(name, typeid(C));
  // Adding the same type again (another registration call) extends it.
  static std::shared_ptr<FieldList<C>> list;
  if (!info.create) {
    list = std::make_shared<FieldList<C>>();
    info.create = [] { return std::make_shared<C>(); };
    info.loadFields = [l = list](Component& c, const nlohmann::json& j, LoadContext& ctx) {
      l->loadAll(static_cast<C&>(c), j, ctx);
    };
    info.fieldSummaries = [l = list] {
      std::vector<FieldSummary> out;
      for (const auto& s : l->specs) out.push_back({s.name, s.optional});
      return out;
    };
  }
  return TypeBuilder<C>(info, list);
}

// Registers the engine layer's own component types (idempotent).
void registerPlatformTypes();

}  // namespace platform
