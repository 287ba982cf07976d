/*
 * Supplies the non-template half of field reading: error texts, value paths and the parsing of
 * references. A `ReadContext` grows its path as readers descend, so a failure at any depth can
 * name the exact value. Registry access sits here because the header only forward-declares
 * `ComponentType`, and its templates call in through small functions.
 */
#include "engine/data/FieldReader.h"

#include "engine/data/ComponentRegistry.h"

namespace engine {
namespace {

// Joins the parts as "file: path: reason" and then the origin, which brings its own leading space
// and brackets. An empty path is left out along with its separator.
std::string ComposeMessage(const std::string& file, const std::string& path, const std::string& reason,
                           const std::string& origin) {
    std::string out = file;
    if (!path.empty()) out += ": " + path;
    out += ": " + reason;
    out += origin;
    return out;
}

}  // namespace

// The base class is initialised first, so the message is composed before the strings are moved
// into the members.
SceneLoadError::SceneLoadError(std::string file, std::string path, std::string reason, std::string origin)
    : std::runtime_error(ComposeMessage(file, path, reason, origin)),
      file_(std::move(file)),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

std::string_view JsonKind(const nlohmann::json& j) {
    switch (j.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::object: return "an object";
        case nlohmann::json::value_t::array: return "an array";
        case nlohmann::json::value_t::string: return "a string";
        // Gives the value itself, so a message reads "expected a number, got true".
        case nlohmann::json::value_t::boolean: return j.get<bool>() ? "true" : "false";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned: return "an integer";
        case nlohmann::json::value_t::number_float: return "a number";
        case nlohmann::json::value_t::binary: return "binary data";
        case nlohmann::json::value_t::discarded: return "nothing";
    }
    return "a value";
}

// "speed" under "objects[0]" gives "objects[0].speed"; at the top of a file it is just "speed",
// with no leading dot.
ReadContext ReadContext::Member(std::string_view key) const {
    return ReadContext(*env_, path_.empty() ? std::string(key) : path_ + "." + std::string(key));
}

ReadContext ReadContext::Element(size_t index) const {
    return ReadContext(*env_, fmt::format("{}[{}]", path_, index));
}

void ReadContext::Fail(std::string_view message) const {
    throw SceneLoadError(env_->file, path_, std::string(message), env_->origin);
}

// A null scope means that no object tree is being built, so nothing would ever run the queued
// work.
void ReadContext::Defer(std::function<void()> resolve) const {
    if (!env_->scope) Fail("references can only be read in scenes and templates");
    env_->scope->Defer(std::move(resolve));
}

// Meant for deferred work, since an object created later in the build cannot be found before then.
GameObject& ReadContext::ResolveObject(std::string_view ref) const {
    if (!env_->scope) Fail("references can only be read in scenes and templates");
    std::string why;
    GameObject* go = env_->scope->FindObject(ref, why);
    if (!go) Fail(why);
    return *go;
}

bool ReadContext::IsOfType(const Component& c, std::string_view typeName) const {
    return env_->registry && env_->registry->IsOfType(c, typeName);
}

// Looks up the exact C++ type; a registered base is not used as a label.
std::string ReadContext::TypeLabel(const std::type_info& type) const {
    if (env_->registry)
        if (const ComponentType* t = env_->registry->FindByType(type)) return "a " + t->name;
    return "of the field's type";
}

namespace detail {

// An empty result means an explicit null, which callers turn into a cleared reference. With
// `allowComponent` false, a "component" key is rejected like any unknown key.
std::optional<RefText> ReadRefText(const nlohmann::json& j, const ReadContext& ctx, bool allowComponent) {
    if (j.is_null()) return std::nullopt;
    const char* shape = allowComponent ? R"(expected a reference {"ref": path, "component": type} or null)"
                                       : R"(expected a reference {"ref": path} or null)";
    if (!j.is_object()) ctx.Fail(fmt::format("{}, got {}", shape, JsonKind(j)));
    RefText text;
    bool hasRef = false;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const ReadContext member = ctx.Member(it.key());
        if (it.key() == "ref") {
            ReadValue(it.value(), text.path, member);
            hasRef = true;
        } else if (it.key() == "component" && allowComponent) {
            ReadValue(it.value(), text.component, member);
            // Checked while parsing, so a misspelt type is reported at its own key before any
            // object is searched.
            if (!ctx.Env().registry || !ctx.Env().registry->Find(text.component))
                member.Fail(fmt::format("unknown component type '{}'", text.component));
        } else {
            member.Fail(fmt::format("unknown key in a reference; {}", shape));
        }
    }
    // A flag is needed because an empty path is a valid reference, to a template's root, and
    // cannot stand for a missing key.
    if (!hasRef) ctx.Fail(shape);
    return text;
}

const ComponentType* FindComponentType(const ReadEnv& env, std::string_view name) {
    return env.registry ? env.registry->Find(name) : nullptr;
}

bool IsOfComponentType(const ComponentType& type, const Component& c) { return type.matches(c); }

// Each `Fail` throws, so the order picks the message: no type was named, the named type is absent,
// or it is present but does not fit the field's C++ type. For example, "BoxCollider" named for a
// Camera field ends in the last case if the object has a BoxCollider.
void FailComponentRef(const ReadContext& ctx, const RefText& text, bool sawNamedType, const std::type_info& fieldType) {
    if (text.component.empty())
        ctx.Fail(fmt::format("'{}' has no component that is {}", text.path, ctx.TypeLabel(fieldType)));
    if (!sawNamedType) ctx.Fail(fmt::format("no component '{}' on '{}'", text.component, text.path));
    ctx.Fail(fmt::format("the '{}' on '{}' is not {}, as the field needs", text.component, text.path,
                         ctx.TypeLabel(fieldType)));
}

}  // namespace detail
}  // namespace engine
