#pragma once
// Field reading: how one JSON value of a scene, template or data file becomes one C++ field.
//
//   ReadContext      where a value sits (file + path inside it) for error messages, and, while a
//                    scene or template is built, the scope that resolves references later.
//   SceneLoadError   the one error of reading: "scenes/Park.json: objects[0].components[0].speed:
//                    expected a number, got a string".
//   Fields<T>        what a type's static Describe(Fields<T>&) fills in: ("speed", &T::speed) pairs.
//   FieldTable<T>    the described fields of T, read from one JSON object (unknown names are
//                    errors, missing ones keep their defaults).
//   FieldReader<M>   the customization point: FieldReader<M>::Read(json, M& out, ctx).
//
// Built-in readers: bool, integers (range-checked), floats (range-checked), std::string, enums (as numbers),
// glm::vec2/3/4 (any glm::vec, as arrays), glm::quat (Euler degrees [x, y, z], see EulerToQuat),
// std::vector<M>, std::optional<M> (null: empty), std::shared_ptr<M> (null: none; else a new M
// read in place), std::map / std::unordered_map / tsl::ordered_map with std::string keys (as
// objects; an ordered map gets the members in key order, the only order nlohmann keeps), types with a static
// Describe(Fields<M>&) (as objects), any type nlohmann can get_to (from_json; the numbers inside checked
// first, engine/data/JsonNumbers.h), Ref<GameObject>, Ref<T> for components (Ref<Transform> too), TemplateRef
// (engine/data/TemplateRef.h) and std::shared_ptr<T> of a data asset type, read as {"asset": file}
// (engine/data/DataAsset.h, engine/data/AssetLoader.h).
//
// References, read as {"ref": path} or {"ref": path, "component": "TypeName"} (null: none):
//   "World/Kiosk/Queue"  in a scene file: a path from the scene's roots
//   "Queue", "", "."     in a template: relative to the template's root ("" and "." the root)
//   "/World/Shared"      in a template: a path from the scene's roots
//   "#counter"           the object that declared "id": "counter" in the same file (instance)
// A component reference picks the object's first component that is of the registered type
// named by "component" (or derives from it) and of the field's C++ type; without "component",
// the first component of the field's C++ type. References resolve after the whole tree exists,
// so forward references work.
//
// Adding a reader for a type of your own (the extension point):
//
//   template <> struct engine::FieldReader<Money> {
//       static void Read(const nlohmann::json& j, Money& out, const engine::ReadContext& ctx) {
//           if (!j.is_number_integer()) ctx.Fail("expected an amount in cents");
//           out = Money{j.get<int64_t>()};
//       }
//   };
//
// A reader reads in place: a reference found inside `out` is resolved later through the
// address it was read into, so a reader must not read into a temporary and move it into `out`.
// ctx.Env().contentDir and ctx.Env().reader give a reader the content folder and the scene
// reader (for files it names); ctx.Defer runs work once the whole tree exists.
//
// Compiled values (scene and template files): a file is read once into setters
// (FieldTable<T>::Compile, CompileValue<M>) that each instance replays with no JSON in between.
// Values without references (numbers, strings, vectors of them, assets, template names, ...) are
// read once and copied; references keep their parsed text and resolve per instance; records,
// vectors, maps, optionals and shared objects of non-asset types are compiled member by member,
// so every instance gets objects of its own. A reader of your own runs once per value in a file
// into a default-made value that is then copied to each instance, so it must set the whole
// value; if it reads references (ctx.Defer), it runs again for each instance instead.

#include <nlohmann/json.hpp>
#include <tsl/ordered_map.h>

#include <fmt/format.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/data/DataAsset.h"
#include "engine/data/JsonNumbers.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace engine {

class ComponentRegistry;
class SceneReader;
struct ComponentType;

// The error of a scene, template or data file that cannot be read: names the file, the path of
// the value inside it and what is wrong; `origin` says where a template was included from.
class SceneLoadError : public std::runtime_error {
public:
    SceneLoadError(std::string file, std::string path, std::string reason, std::string origin = {});
    const std::string& File() const { return file_; }
    const std::string& Path() const { return path_; }    // "" for the file as a whole
    const std::string& Reason() const { return reason_; }

private:
    std::string file_;
    std::string path_;
    std::string reason_;
};

struct ReadEnv;

// The file being built (a scene or one template instance): finds objects by reference text and
// collects the work that must wait until the whole tree exists. Implemented by the scene reader.
class ReferenceScope {
public:
    virtual ~ReferenceScope() = default;
    // Queues `resolve` to run once every object of the build exists.
    virtual void Defer(std::function<void()> resolve) = 0;
    // The same for a compiled reference, without a closure to allocate: `resolve(target, plan,
    // env)` runs in order with the work queued by Defer. `env` must outlive the build.
    using ResolveRef = void (*)(void* target, const void* plan, const ReadEnv& env);
    virtual void DeferRef(ResolveRef resolve, void* target, const void* plan, const ReadEnv& env) {
        Defer([resolve, target, plan, &env] { resolve(target, plan, env); });
    }
    // The object that `ref` names, or null with `why` filled in.
    virtual GameObject* FindObject(std::string_view ref, std::string& why) const = 0;
};

// What a read needs besides the value. Outlives every ReadContext made from it.
struct ReadEnv {
    std::string file;                          // relative to the content folder, for messages
    std::string origin;                        // appended to messages (" (included from ...)")
    std::filesystem::path contentDir;
    const ComponentRegistry* registry = nullptr;  // for "component" type names
    ReferenceScope* scope = nullptr;           // null: references cannot be read here
    SceneReader* reader = nullptr;             // null: template files are named, not checked
};

// Where a value sits: the environment plus the path inside the file ("objects[0].speed").
// Cheap to copy; deferred work keeps a copy.
class ReadContext {
public:
    explicit ReadContext(const ReadEnv& env, std::string path = {}) : env_(&env), path_(std::move(path)) {}

    const ReadEnv& Env() const { return *env_; }
    const std::string& Path() const { return path_; }
    ReadContext Member(std::string_view key) const;
    ReadContext Element(size_t index) const;

    // Throws SceneLoadError "file: path: message".
    [[noreturn]] void Fail(std::string_view message) const;
    // Runs `resolve` once the whole tree exists (fails when references cannot be read here).
    void Defer(std::function<void()> resolve) const;
    // In deferred work: the object `ref` names; fails with the reason when there is none.
    GameObject& ResolveObject(std::string_view ref) const;
    // True when `c` is of the registered type `typeName` or derives from it.
    bool IsOfType(const Component& c, std::string_view typeName) const;
    // "a BoxCollider" for a registered C++ type, else "of the field's type" (for messages).
    std::string TypeLabel(const std::type_info& type) const;

private:
    const ReadEnv* env_;
    std::string path_;
};

// "a string", "an array", ... for "expected X, got Y" messages.
std::string_view JsonKind(const nlohmann::json& j);

template <typename M>
struct FieldReader;

// Reads `j` into `out` with the reader of M.
template <typename M>
void ReadValue(const nlohmann::json& j, M& out, const ReadContext& ctx) {
    FieldReader<M>::Read(j, out, ctx);
}

// ---- field descriptions ------------------------------------------------------------------------

// The described fields of T, in the order described.
template <typename T>
class FieldTable {
public:
    using Reader = std::function<void(T&, const nlohmann::json&, const ReadContext&)>;
    // Sets one compiled value on an object; `env` is the object's build (its references' scope).
    using Setter = std::function<void(T&, const ReadEnv&)>;
    // Reads one value once (failing as Reader would) and returns what sets it.
    using Compiler = std::function<Setter(const nlohmann::json&, const ReadContext&)>;
    struct Field {
        std::string name;
        Reader read;
        Compiler compile;
    };

    // Throws std::logic_error on a name described twice.
    void Add(std::string name, Reader read, Compiler compile) {
        if (Find(name)) throw std::logic_error(fmt::format("field '{}' is described twice", name));
        fields_.push_back({std::move(name), std::move(read), std::move(compile)});
    }
    const Field* Find(std::string_view name) const {
        for (const Field& f : fields_)
            if (f.name == name) return &f;
        return nullptr;
    }
    const std::vector<Field>& All() const { return fields_; }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const Field& f : fields_) out.push_back(f.name);
        return out;
    }

    // Reads every member of `object` into `target`, except those named in `skip` (the caller's).
    // `typeName` names T in messages (may be empty).
    void ReadObject(const nlohmann::json& object, T& target, const ReadContext& ctx, std::string_view typeName,
                    std::initializer_list<std::string_view> skip = {}) const {
        ForEachMember(object, ctx, typeName, skip,
                      [&](const Field& field, const nlohmann::json& value, const ReadContext& fieldCtx) {
                          field.read(target, value, fieldCtx);
                      });
    }

    // What ReadObject does, done once: the setters of the members of `object`, in its order.
    // Fails with the messages ReadObject gives.
    std::vector<Setter> Compile(const nlohmann::json& object, const ReadContext& ctx, std::string_view typeName,
                                std::initializer_list<std::string_view> skip = {}) const {
        std::vector<Setter> out;
        ForEachMember(object, ctx, typeName, skip,
                      [&](const Field& field, const nlohmann::json& value, const ReadContext& fieldCtx) {
                          out.push_back(field.compile(value, fieldCtx));
                      });
        return out;
    }

private:
    // Calls visit(field, value, fieldCtx) for the members of `object` in its order, but those in
    // `skip`; a member that names no field fails, naming the known ones.
    template <typename Visit>
    void ForEachMember(const nlohmann::json& object, const ReadContext& ctx, std::string_view typeName,
                       std::initializer_list<std::string_view> skip, Visit&& visit) const {
        if (!object.is_object()) ctx.Fail(fmt::format("expected an object, got {}", JsonKind(object)));
        for (auto it = object.begin(); it != object.end(); ++it) {
            const std::string& key = it.key();
            bool skipped = false;
            for (std::string_view s : skip) skipped = skipped || key == s;
            if (skipped) continue;
            const ReadContext fieldCtx = ctx.Member(key);
            const Field* field = Find(key);
            if (!field) FailUnknown(fieldCtx, typeName);
            visit(*field, it.value(), fieldCtx);
        }
    }

    [[noreturn]] void FailUnknown(const ReadContext& fieldCtx, std::string_view typeName) const {
        std::string known;
        for (const Field& f : fields_) known += (known.empty() ? "" : ", ") + f.name;
        fieldCtx.Fail(fmt::format("unknown field{}{} (known: {})", typeName.empty() ? "" : " of ", typeName,
                                  known.empty() ? "none" : known));
    }

    std::vector<Field> fields_;
};

template <typename M>
struct FieldReader;

// Sets one compiled value (see "Compiled values" above).
template <typename M>
using ValueSetter = std::function<void(M& out, const ReadEnv& env)>;

namespace detail {

// Values that hold no reference and no object of their own: read once, copied to each instance.
template <typename M>
struct IsPlainValue : std::bool_constant<std::is_arithmetic_v<M> || std::is_enum_v<M>> {};
template <>
struct IsPlainValue<std::string> : std::true_type {};
template <glm::length_t L, typename T, glm::qualifier Q>
struct IsPlainValue<glm::vec<L, T, Q>> : std::true_type {};
template <typename T, glm::qualifier Q>
struct IsPlainValue<glm::qua<T, Q>> : std::true_type {};
template <typename M, typename A>
struct IsPlainValue<std::vector<M, A>> : IsPlainValue<M> {};
template <typename M>
struct IsPlainValue<std::optional<M>> : IsPlainValue<M> {};
// A data asset is one shared object per file by design; anything else shared is made per instance.
template <typename M>
struct IsPlainValue<std::shared_ptr<M>> : std::bool_constant<std::is_base_of_v<DataAsset, M>> {};
template <typename V, typename C, typename A>
struct IsPlainValue<std::map<std::string, V, C, A>> : IsPlainValue<V> {};
template <typename V, typename H, typename E, typename A>
struct IsPlainValue<std::unordered_map<std::string, V, H, E, A>> : IsPlainValue<V> {};
template <typename V, typename H, typename E, typename A, typename I>
struct IsPlainValue<tsl::ordered_map<std::string, V, H, E, A, std::deque<std::pair<std::string, V>, A>, I>>
    : IsPlainValue<V> {};

}  // namespace detail

// How a value that is not plain compiles; specialised below for references and containers.
template <typename M>
struct FieldCompiler;

// The setter of the value `j` of type M, read once. Fails as FieldReader<M>::Read would.
template <typename M>
ValueSetter<M> CompileValue(const nlohmann::json& j, const ReadContext& ctx) {
    if constexpr (detail::IsPlainValue<M>::value) {
        M proto{};
        FieldReader<M>::Read(j, proto, ctx);
        return [proto = std::move(proto)](M& out, const ReadEnv&) { out = proto; };
    } else {
        return FieldCompiler<M>::Compile(j, ctx);
    }
}

// Passed to a type's static Describe: f("speed", &T::speed)("target", &T::target); members of
// T's bases are accepted too, and f.Inherit<Base>() takes in Base::Describe's fields.
template <typename T>
class Fields {
public:
    explicit Fields(FieldTable<T>& table)
        : add_([&table](std::string name, typename FieldTable<T>::Reader read, typename FieldTable<T>::Compiler compile) {
              table.Add(std::move(name), std::move(read), std::move(compile));
          }) {}

    template <typename M, typename C>
        requires(std::is_base_of_v<C, T> && !std::is_function_v<M>)
    Fields& operator()(std::string_view name, M C::*member) {
        add_(
            std::string(name),
            [member](T& target, const nlohmann::json& j, const ReadContext& ctx) {
                FieldReader<M>::Read(j, target.*member, ctx);
            },
            [member](const nlohmann::json& j, const ReadContext& ctx) -> typename FieldTable<T>::Setter {
                if constexpr (detail::IsPlainValue<M>::value) {
                    M proto{};
                    FieldReader<M>::Read(j, proto, ctx);
                    return [member, proto = std::move(proto)](T& target, const ReadEnv&) { target.*member = proto; };
                } else {
                    return [member, set = CompileValue<M>(j, ctx)](T& target, const ReadEnv& env) {
                        set(target.*member, env);
                    };
                }
            });
        return *this;
    }

    // The fields that B::Describe(Fields<B>&) lists, read into T's B part.
    template <typename B>
        requires std::is_base_of_v<B, T>
    Fields& Inherit() {
        typename Fields<B>::Adder toThis = [add = add_](std::string name, typename FieldTable<B>::Reader read,
                                                        typename FieldTable<B>::Compiler compile) {
            add(
                std::move(name),
                [read = std::move(read)](T& target, const nlohmann::json& j, const ReadContext& ctx) {
                    read(static_cast<B&>(target), j, ctx);
                },
                [compile = std::move(compile)](const nlohmann::json& j,
                                               const ReadContext& ctx) -> typename FieldTable<T>::Setter {
                    return [set = compile(j, ctx)](T& target, const ReadEnv& env) { set(static_cast<B&>(target), env); };
                });
        };
        Fields<B> base{std::move(toThis)};
        B::Describe(base);
        return *this;
    }

private:
    template <typename>
    friend class Fields;
    using Adder = std::function<void(std::string, typename FieldTable<T>::Reader, typename FieldTable<T>::Compiler)>;
    explicit Fields(Adder add) : add_(std::move(add)) {}

    Adder add_;
};

// T describes its fields with a static Describe(Fields<T>&) (or a template one).
template <typename T>
concept HasDescribe = requires(Fields<T>& f) { T::Describe(f); };

// The fields of a described type, built once.
template <typename T>
    requires HasDescribe<T>
const FieldTable<T>& DescribedFields() {
    static const FieldTable<T> table = [] {
        FieldTable<T> t;
        Fields<T> f(t);
        T::Describe(f);
        return t;
    }();
    return table;
}

// ---- built-in readers ----------------------------------------------------------------------------

namespace detail {

template <typename>
inline constexpr bool kAlwaysFalse = false;

template <typename I>
void ReadInteger(const nlohmann::json& j, I& out, const ReadContext& ctx, std::string_view what) {
    using L = std::numeric_limits<I>;
    if (!j.is_number_integer())
        ctx.Fail(fmt::format("expected {}, got {}", what, j.is_number() ? "a fraction" : JsonKind(j)));
    bool inRange;
    if (j.is_number_unsigned()) {
        inRange = j.get<uint64_t>() <= static_cast<uint64_t>(L::max());
    } else {
        const int64_t v = j.get<int64_t>();
        inRange = v >= static_cast<int64_t>(L::min()) && (v < 0 || static_cast<uint64_t>(v) <= static_cast<uint64_t>(L::max()));
    }
    if (!inRange)
        ctx.Fail(fmt::format("expected {} in [{}, {}], got {}", what, static_cast<int64_t>(L::min()),
                             static_cast<uint64_t>(L::max()), j.dump()));
    if (j.is_number_unsigned())
        out = static_cast<I>(j.get<uint64_t>());
    else
        out = static_cast<I>(j.get<int64_t>());
}

// The text of a reference: {"ref": path, "component": type}.
struct RefText {
    std::string path;
    std::string component;  // registered type name; empty: by the field's C++ type
};

// Null gives nothing; otherwise checks the shape (and that "component" names a registered type).
std::optional<RefText> ReadRefText(const nlohmann::json& j, const ReadContext& ctx, bool allowComponent);

[[noreturn]] void FailComponentRef(const ReadContext& ctx, const RefText& text, bool sawNamedType,
                                   const std::type_info& fieldType);

// {"asset": file} or null: the shared asset of the file through the current engine's AssetLoader,
// checked with `isFieldType`; null for null. `fieldTypeName` names the field's type in messages
// when it is not a registered asset type (may be empty). Defined in engine/AssetLoader.cpp.
std::shared_ptr<DataAsset> ReadAssetRef(const nlohmann::json& j, const ReadContext& ctx, const std::type_info& fieldType,
                                        std::string_view fieldTypeName, bool (*isFieldType)(const DataAsset&));

template <typename T>
T& ResolveComponent(const ReadContext& ctx, GameObject& go, const RefText& text) {
    bool sawNamedType = false;
    for (const auto& c : go.Components()) {
        if (!text.component.empty() && !ctx.IsOfType(*c, text.component)) continue;
        sawNamedType = true;
        if (auto* t = dynamic_cast<T*>(c.get())) return *t;
    }
    FailComponentRef(ctx, text, sawNamedType, typeid(T));
}

}  // namespace detail

// The default reader: scalars, strings, enums, described records, and nlohmann's from_json.
template <typename M>
struct FieldReader {
    static void Read(const nlohmann::json& j, M& out, const ReadContext& ctx) {
        if constexpr (std::is_same_v<M, bool>) {
            if (!j.is_boolean()) ctx.Fail(fmt::format("expected true or false, got {}", JsonKind(j)));
            out = j.get<bool>();
        } else if constexpr (std::is_integral_v<M>) {
            detail::ReadInteger(j, out, ctx, "an integer");
        } else if constexpr (std::is_floating_point_v<M>) {
            if (!j.is_number()) ctx.Fail(fmt::format("expected a number, got {}", JsonKind(j)));
            // Narrowing a double beyond float's range is undefined.
            if (json_numbers_detail::NumberProblem<M>(j))
                ctx.Fail(fmt::format("expected a number within [-{1}, {1}], got {0}", j.dump(),
                                     std::numeric_limits<M>::max()));
            out = static_cast<M>(j.get<double>());
        } else if constexpr (std::is_enum_v<M>) {
            std::underlying_type_t<M> raw{};
            detail::ReadInteger(j, raw, ctx, "an integer (enum value)");
            out = static_cast<M>(raw);
        } else if constexpr (std::is_same_v<M, std::string>) {
            if (!j.is_string()) ctx.Fail(fmt::format("expected a string, got {}", JsonKind(j)));
            out = j.get<std::string>();
        } else if constexpr (HasDescribe<M>) {
            DescribedFields<M>().ReadObject(j, out, ctx, {});
        } else if constexpr (requires(const nlohmann::json& jj, M& m) { jj.get_to(m); }) {
            // nlohmann casts numbers without a word (wrapping, truncating, or worse).
            if (const std::optional<BadNumber> bad = FindBadNumber<M>(j))
                ReadContext(ctx.Env(), bad->PathFrom(ctx.Path())).Fail(bad->reason);
            try {
                j.get_to(out);
            } catch (const nlohmann::json::exception& e) {
                // "[json.exception.type_error.302] type must be ..." -> "type must be ..."
                std::string_view text = e.what();
                if (const size_t close = text.find("] "); close != std::string_view::npos) text.remove_prefix(close + 2);
                ctx.Fail(text);
            }
        } else {
            static_assert(detail::kAlwaysFalse<M>,
                          "no reader for this field type: describe it (static Describe(Fields<M>&)), give it a "
                          "from_json, or specialise engine::FieldReader<M>");
        }
    }
};

template <glm::length_t L, typename T, glm::qualifier Q>
struct FieldReader<glm::vec<L, T, Q>> {
    static void Read(const nlohmann::json& j, glm::vec<L, T, Q>& out, const ReadContext& ctx) {
        if (!j.is_array() || j.size() != static_cast<size_t>(L))
            ctx.Fail(fmt::format("expected an array of {} numbers, got {}", L,
                                 j.is_array() ? fmt::format("{} values", j.size()) : std::string(JsonKind(j))));
        for (glm::length_t i = 0; i < L; ++i)
            FieldReader<T>::Read(j[static_cast<size_t>(i)], out[i], ctx.Element(static_cast<size_t>(i)));
    }
};

template <typename T, glm::qualifier Q>
struct FieldReader<glm::qua<T, Q>> {
    static void Read(const nlohmann::json& j, glm::qua<T, Q>& out, const ReadContext& ctx) {
        if (!j.is_array() || j.size() != 3)
            ctx.Fail(fmt::format("expected Euler angles in degrees [x, y, z], got {}",
                                 j.is_array() ? fmt::format("{} values", j.size()) : std::string(JsonKind(j))));
        glm::vec3 degrees;
        FieldReader<glm::vec3>::Read(j, degrees, ctx);
        out = glm::qua<T, Q>(EulerToQuat(degrees));
    }
};

template <typename M, typename A>
struct FieldReader<std::vector<M, A>> {
    static void Read(const nlohmann::json& j, std::vector<M, A>& out, const ReadContext& ctx) {
        if (!j.is_array()) ctx.Fail(fmt::format("expected an array, got {}", JsonKind(j)));
        out.clear();
        out.resize(j.size());  // sized first: deferred references keep element addresses
        for (size_t i = 0; i < j.size(); ++i) {
            if constexpr (std::is_same_v<M, bool>) {
                bool b = false;
                FieldReader<bool>::Read(j[i], b, ctx.Element(i));
                out[i] = b;
            } else {
                FieldReader<M>::Read(j[i], out[i], ctx.Element(i));
            }
        }
    }
};

namespace detail {

// Reads an object into a map with string keys, member by member. Every map here keeps the
// address of an element once inserted, so references inside values resolve in place.
template <typename Map>
void ReadStringMap(const nlohmann::json& j, Map& out, const ReadContext& ctx) {
    if (!j.is_object()) ctx.Fail(fmt::format("expected an object, got {}", JsonKind(j)));
    out.clear();
    for (auto it = j.begin(); it != j.end(); ++it)
        FieldReader<typename Map::mapped_type>::Read(it.value(), out[it.key()], ctx.Member(it.key()));
}

}  // namespace detail

template <typename V, typename C, typename A>
struct FieldReader<std::map<std::string, V, C, A>> {
    static void Read(const nlohmann::json& j, std::map<std::string, V, C, A>& out, const ReadContext& ctx) {
        detail::ReadStringMap(j, out, ctx);
    }
};

template <typename V, typename H, typename E, typename A>
struct FieldReader<std::unordered_map<std::string, V, H, E, A>> {
    static void Read(const nlohmann::json& j, std::unordered_map<std::string, V, H, E, A>& out,
                     const ReadContext& ctx) {
        detail::ReadStringMap(j, out, ctx);
    }
};

// With its values in a deque (the default), which keeps their addresses as it grows.
template <typename V, typename H, typename E, typename A, typename I>
struct FieldReader<tsl::ordered_map<std::string, V, H, E, A, std::deque<std::pair<std::string, V>, A>, I>> {
    using Map = tsl::ordered_map<std::string, V, H, E, A, std::deque<std::pair<std::string, V>, A>, I>;
    static void Read(const nlohmann::json& j, Map& out, const ReadContext& ctx) {
        detail::ReadStringMap(j, out, ctx);
    }
};

template <typename M>
struct FieldReader<std::optional<M>> {
    static void Read(const nlohmann::json& j, std::optional<M>& out, const ReadContext& ctx) {
        if (j.is_null()) {
            out.reset();
            return;
        }
        out.emplace();
        FieldReader<M>::Read(j, *out, ctx);
    }
};

// A data asset type: {"asset": file} (one shared object per file). Anything else: null, or a new
// object read in place from the value.
template <typename M>
struct FieldReader<std::shared_ptr<M>> {
    static void Read(const nlohmann::json& j, std::shared_ptr<M>& out, const ReadContext& ctx) {
        if constexpr (std::is_base_of_v<DataAsset, M>) {
            std::string_view typeName;
            if constexpr (requires { std::string_view(M::TypeName); }) typeName = M::TypeName;
            out = std::dynamic_pointer_cast<M>(detail::ReadAssetRef(
                j, ctx, typeid(M), typeName, [](const DataAsset& a) { return dynamic_cast<const M*>(&a) != nullptr; }));
        } else {
            static_assert(!std::is_abstract_v<M>, "no reader for a shared abstract type that is not a data asset");
            if (j.is_null()) {
                out.reset();
                return;
            }
            out = std::make_shared<M>();
            FieldReader<M>::Read(j, *out, ctx);
        }
    }
};

template <typename T>
struct FieldReader<Ref<T>> {
    static_assert(std::is_same_v<T, GameObject> || std::is_base_of_v<Component, T>,
                  "Ref fields hold game objects or components");

    static void Read(const nlohmann::json& j, Ref<T>& out, const ReadContext& ctx) {
        out.Reset();
        std::optional<detail::RefText> text = detail::ReadRefText(j, ctx, !std::is_same_v<T, GameObject>);
        if (!text) return;
        Ref<T>* target = &out;
        ctx.Defer([target, text = std::move(*text), ctx] {
            GameObject& go = ctx.ResolveObject(text.path);
            if constexpr (std::is_same_v<T, GameObject>)
                *target = Ref<GameObject>(&go);
            else
                *target = Ref<T>(&detail::ResolveComponent<T>(ctx, go, text));
        });
    }
};

// ---- compilers of values that are not plain -----------------------------------------------------

namespace detail {

// A reference as compiled: its text, where it was written (for messages) and the registered type
// its "component" names (null when it names none).
struct RefPlan {
    RefText text;
    std::string path;
    const ComponentType* componentType = nullptr;
};

// The registered type `name` of the env's registry, or null. Defined in FieldReader.cpp.
const ComponentType* FindComponentType(const ReadEnv& env, std::string_view name);
// True when `c` is of `type` or derives from it.
bool IsOfComponentType(const ComponentType& type, const Component& c);

// Runs a reader of its own once to learn whether it reads references: the Defer calls it makes
// are counted, not kept.
class DeferProbe final : public ReferenceScope {
public:
    explicit DeferProbe(const ReadEnv& from) : env(from) { env.scope = this; }
    DeferProbe(const DeferProbe&) = delete;
    DeferProbe& operator=(const DeferProbe&) = delete;
    void Defer(std::function<void()>) override { deferred = true; }
    GameObject* FindObject(std::string_view, std::string& why) const override {
        why = "references are resolved per instance";
        return nullptr;
    }
    ReadEnv env;
    bool deferred = false;
};

template <typename T>
void ResolveCompiledRef(Ref<T>& target, const RefPlan& plan, const ReadEnv& env) {
    std::string why;
    GameObject* go = env.scope->FindObject(plan.text.path, why);
    if (!go) ReadContext(env, plan.path).Fail(why);
    if constexpr (std::is_same_v<T, GameObject>) {
        target = Ref<GameObject>(go);
    } else {
        bool sawNamedType = false;
        for (const auto& c : go->Components()) {
            if (!plan.text.component.empty() && !(plan.componentType && IsOfComponentType(*plan.componentType, *c)))
                continue;
            sawNamedType = true;
            if (auto* t = dynamic_cast<T*>(c.get())) {
                target = Ref<T>(t);
                return;
            }
        }
        FailComponentRef(ReadContext(env, plan.path), plan.text, sawNamedType, typeid(T));
    }
}

}  // namespace detail

// Described records compile member by member; any other type with a reader of its own is read
// once and copied, unless it reads references (then it is read again per instance).
template <typename M>
struct FieldCompiler {
    static ValueSetter<M> Compile(const nlohmann::json& j, const ReadContext& ctx) {
        if constexpr (HasDescribe<M>) {
            auto setters = DescribedFields<M>().Compile(j, ctx, {});
            return [setters = std::move(setters)](M& out, const ReadEnv& env) {
                for (const auto& set : setters) set(out, env);
            };
        } else {
            if constexpr (std::is_default_constructible_v<M> && std::is_copy_assignable_v<M>) {
                detail::DeferProbe probe(ctx.Env());
                M proto{};
                FieldReader<M>::Read(j, proto, ReadContext(probe.env, ctx.Path()));
                if (!probe.deferred) return [proto = std::move(proto)](M& out, const ReadEnv&) { out = proto; };
            }
            return [json = j, path = ctx.Path()](M& out, const ReadEnv& env) {
                FieldReader<M>::Read(json, out, ReadContext(env, path));
            };
        }
    }
};

template <typename T>
struct FieldCompiler<Ref<T>> {
    static ValueSetter<Ref<T>> Compile(const nlohmann::json& j, const ReadContext& ctx) {
        std::optional<detail::RefText> text = detail::ReadRefText(j, ctx, !std::is_same_v<T, GameObject>);
        if (!text) return [](Ref<T>& out, const ReadEnv&) { out.Reset(); };
        if (!ctx.Env().scope) ctx.Fail("references can only be read in scenes and templates");
        auto plan = std::make_shared<detail::RefPlan>();
        plan->componentType = text->component.empty() ? nullptr : detail::FindComponentType(ctx.Env(), text->component);
        plan->text = std::move(*text);
        plan->path = ctx.Path();
        return [plan = std::shared_ptr<const detail::RefPlan>(std::move(plan))](Ref<T>& out, const ReadEnv& env) {
            out.Reset();
            // The plan outlives the build that replays it; the env lives as long as that build.
            env.scope->DeferRef(
                [](void* target, const void* p, const ReadEnv& e) {
                    detail::ResolveCompiledRef(*static_cast<Ref<T>*>(target), *static_cast<const detail::RefPlan*>(p), e);
                },
                &out, plan.get(), env);
        };
    }
};

template <typename M, typename A>
struct FieldCompiler<std::vector<M, A>> {
    static ValueSetter<std::vector<M, A>> Compile(const nlohmann::json& j, const ReadContext& ctx) {
        if (!j.is_array()) ctx.Fail(fmt::format("expected an array, got {}", JsonKind(j)));
        std::vector<ValueSetter<M>> elements;
        elements.reserve(j.size());
        for (size_t i = 0; i < j.size(); ++i) elements.push_back(CompileValue<M>(j[i], ctx.Element(i)));
        return [elements = std::move(elements)](std::vector<M, A>& out, const ReadEnv& env) {
            out.clear();
            out.resize(elements.size());  // sized first: deferred references keep element addresses
            for (size_t i = 0; i < elements.size(); ++i) elements[i](out[i], env);
        };
    }
};

template <typename M>
struct FieldCompiler<std::optional<M>> {
    static ValueSetter<std::optional<M>> Compile(const nlohmann::json& j, const ReadContext& ctx) {
        if (j.is_null()) return [](std::optional<M>& out, const ReadEnv&) { out.reset(); };
        return [inner = CompileValue<M>(j, ctx)](std::optional<M>& out, const ReadEnv& env) {
            out.emplace();
            inner(*out, env);
        };
    }
};

// A shared object that is not a data asset: each instance gets a new one.
template <typename M>
struct FieldCompiler<std::shared_ptr<M>> {
    static ValueSetter<std::shared_ptr<M>> Compile(const nlohmann::json& j, const ReadContext& ctx) {
        if (j.is_null()) return [](std::shared_ptr<M>& out, const ReadEnv&) { out.reset(); };
        return [inner = CompileValue<M>(j, ctx)](std::shared_ptr<M>& out, const ReadEnv& env) {
            out = std::make_shared<M>();
            inner(*out, env);
        };
    }
};

namespace detail {

template <typename Map>
ValueSetter<Map> CompileStringMap(const nlohmann::json& j, const ReadContext& ctx) {
    if (!j.is_object()) ctx.Fail(fmt::format("expected an object, got {}", JsonKind(j)));
    std::vector<std::pair<std::string, ValueSetter<typename Map::mapped_type>>> values;
    for (auto it = j.begin(); it != j.end(); ++it)
        values.emplace_back(it.key(), CompileValue<typename Map::mapped_type>(it.value(), ctx.Member(it.key())));
    return [values = std::move(values)](Map& out, const ReadEnv& env) {
        out.clear();
        for (const auto& [key, set] : values) set(out[key], env);
    };
}

}  // namespace detail

template <typename V, typename C, typename A>
struct FieldCompiler<std::map<std::string, V, C, A>> {
    static auto Compile(const nlohmann::json& j, const ReadContext& ctx) {
        return detail::CompileStringMap<std::map<std::string, V, C, A>>(j, ctx);
    }
};

template <typename V, typename H, typename E, typename A>
struct FieldCompiler<std::unordered_map<std::string, V, H, E, A>> {
    static auto Compile(const nlohmann::json& j, const ReadContext& ctx) {
        return detail::CompileStringMap<std::unordered_map<std::string, V, H, E, A>>(j, ctx);
    }
};

template <typename V, typename H, typename E, typename A, typename I>
struct FieldCompiler<tsl::ordered_map<std::string, V, H, E, A, std::deque<std::pair<std::string, V>, A>, I>> {
    using Map = tsl::ordered_map<std::string, V, H, E, A, std::deque<std::pair<std::string, V>, A>, I>;
    static ValueSetter<Map> Compile(const nlohmann::json& j, const ReadContext& ctx) {
        return detail::CompileStringMap<Map>(j, ctx);
    }
};

}  // namespace engine
