/*
 * Keeps one description per registered C++ type and answers lookups by name, by type or for a live
 * component. Registrations reach `Insert` through the header's templates, which fill in the
 * create, match and compile functions. The name and type indexes both hold positions in `types_`,
 * so they must change together. `forType_` remembers answers for live components and holds only
 * until the next registration. The last function fills a registry with the engine's types.
 */
#include "engine/data/ComponentRegistry.h"

#include "engine/audio/AudioSource.h"
#include "engine/scene/Camera.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Installer.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/animation/Animator.h"
#include "engine/scene/LineRenderer.h"
#include "engine/input/TouchCamera.h"
#include "engine/ui/UI.h"

namespace engine {

// A base entry has an empty `create`, so the name "Transform" resolves in references but the
// registry offers no way to add one.
ComponentRegistry::ComponentRegistry() { RegisterBase<Transform>("Transform"); }

// Built on the first call. The local subclass exists so that registration runs inside the
// constructor: the base constructor has put the Transform at index 0 before the engine types
// follow.
ComponentRegistry& ComponentRegistry::Global() {
    struct EngineRegistry : ComponentRegistry {
        EngineRegistry() { RegisterEngineComponents(*this); }
    };
    static EngineRegistry registry;
    return registry;
}

// Adds an entry or replaces one. Both conflict checks come before any change to `types_` or the
// indexes, so a throw leaves the registered types as they were.
void ComponentRegistry::Insert(ComponentType type) {
    // A remembered answer may be out of date after this call: a class answered as its base, or as
    // null, may now be getting an entry of its own.
    forType_.clear();
    const auto byName = byName_.find(type.name);
    const auto byType = byType_.find(type.type);
    if (byName != byName_.end()) {
        ComponentType& existing = *types_[byName->second];
        if (existing.type != type.type)
            throw std::logic_error(fmt::format("component type name '{}' is already registered for another type",
                                               type.name));
        // Assigning into the existing object keeps its address and index, so pointers handed out
        // earlier now show the new description.
        existing = std::move(type);  // same name, same type: a new description
        return;
    }
    // The name is new here, so a known type means a second name for it, which would leave
    // `FindByType` with two possible answers.
    if (byType != byType_.end())
        throw std::logic_error(fmt::format("'{}' is already registered as '{}'", type.name,
                                           types_[byType->second]->name));
    const size_t index = types_.size();
    // Both indexes are filled before the push, because moving `type` out leaves its name unusable
    // as a key.
    byName_.emplace(type.name, index);
    byType_.emplace(type.type, index);
    // Each entry has its own heap object, so the raw pointers returned by lookups and kept in
    // `forType_` survive growth of the vector.
    types_.push_back(std::make_unique<ComponentType>(std::move(type)));
}

// The map's transparent comparison accepts the view directly, without building a string. An
// unknown name gives null.
const ComponentType* ComponentRegistry::Find(std::string_view name) const {
    const auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : types_[it->second].get();
}

// Exact match only: a class derived from a registered type gives null here, and `FindFor` does the
// wider search.
const ComponentType* ComponentRegistry::FindByType(const std::type_info& type) const {
    const auto it = byType_.find(std::type_index(type));
    return it == byType_.end() ? nullptr : types_[it->second].get();
}

const ComponentType* ComponentRegistry::FindFor(const Component& c) const {
    // `typeid` on a reference gives the object's real class, not `Component`.
    const std::type_info* dynamicType = &typeid(c);
    // A hit may hold null, meaning that an earlier search found nothing.
    if (auto it = forType_.find(dynamicType); it != forType_.end()) return it->second;
    const ComponentType* found = FindByType(*dynamicType);
    // Runs only without an exact match, newest entry first. In the global registry Collider has
    // index 1 and BoxCollider index 2, so an unregistered class derived from BoxCollider is
    // answered as BoxCollider. Registering a base after its derived types would make the base win.
    for (auto it = types_.rbegin(); !found && it != types_.rend(); ++it)
        if ((*it)->matches(c)) found = it->get();
    forType_.emplace(dynamicType, found);
    return found;
}

// The view points into the registry's entry, so copy the text if it must outlast a new
// registration of that type.
std::string_view ComponentRegistry::GetTypeName(const Component& c) const {
    const ComponentType* type = FindFor(c);
    return type ? std::string_view(type->name) : std::string_view();
}

// An unknown type name gives false, not an error.
bool ComponentRegistry::IsOfType(const Component& c, std::string_view typeName) const {
    const ComponentType* type = Find(typeName);
    return type && type->matches(c);
}

std::vector<std::string> ComponentRegistry::TypeNames() const {
    std::vector<std::string> out;
    out.reserve(types_.size());
    for (const auto& t : types_) out.push_back(t->name);
    return out;
}

namespace {

// A template because every type has a field table of its own: BoxCollider does not pick up the
// fields registered for Collider, so each collider type must list them again through this helper.
template <typename T>
void DescribeCollider(Fields<T>& f) {
    f("isTrigger", &Collider::isTrigger)("center", &Collider::center);
}

}  // namespace

// The strings are the keys that files use, so renaming one breaks files that hold it. Keys absent
// from a declaration leave their members untouched. Calling this again on the same registry
// replaces the descriptions.
void RegisterEngineComponents(ComponentRegistry& registry) {
    // Must stay ahead of the box and sphere types, because `FindFor` prefers later entries.
    registry.RegisterBase<Collider>("Collider", [](Fields<Collider>& f) { DescribeCollider(f); });
    registry.Register<BoxCollider>("BoxCollider", [](Fields<BoxCollider>& f) {
        DescribeCollider(f);
        f("size", &BoxCollider::size);
    });
    registry.Register<SphereCollider>("SphereCollider", [](Fields<SphereCollider>& f) {
        DescribeCollider(f);
        f("radius", &SphereCollider::radius);
    });
    registry.Register<Rigidbody>("Rigidbody", [](Fields<Rigidbody>& f) { f("isKinematic", &Rigidbody::isKinematic); });
    registry.Register<NavMeshSurface>("NavMeshSurface", [](Fields<NavMeshSurface>& f) {
        f("agentRadius", &NavMeshSurface::agentRadius)("agentHeight", &NavMeshSurface::agentHeight)(
            "agentMaxClimb", &NavMeshSurface::agentMaxClimb)("agentMaxSlope", &NavMeshSurface::agentMaxSlope)(
            "cellSize", &NavMeshSurface::cellSize)("cellHeight", &NavMeshSurface::cellHeight)(
            "includeLayers", &NavMeshSurface::includeLayers);
    });
    registry.Register<Camera>("Camera", [](Fields<Camera>& f) {
        f("orthographic", &Camera::orthographic)("orthographicSize", &Camera::orthographicSize)(
            "fieldOfView", &Camera::fieldOfView)("nearClipPlane", &Camera::nearClipPlane)(
            "farClipPlane", &Camera::farClipPlane);
    });
    registry.Register<CameraDragGesture>("CameraDragGesture", [](Fields<CameraDragGesture>& f) {
        f("groundHeight", &CameraDragGesture::groundHeight)("sensitivity", &CameraDragGesture::sensitivity)(
            "useBounds", &CameraDragGesture::useBounds)("boundsMin", &CameraDragGesture::boundsMin)(
            "boundsMax", &CameraDragGesture::boundsMax);
    });
    registry.Register<CameraPinchGesture>("CameraPinchGesture", [](Fields<CameraPinchGesture>& f) {
        f("minZoom", &CameraPinchGesture::minZoom)("maxZoom", &CameraPinchGesture::maxZoom);
    });
    registry.Register<Image>("Image", [](Fields<Image>& f) {
        f("sprite", &Image::sprite)("color", &Image::color)("imageType", &Image::imageType)("fillAmount", &Image::fillAmount)(
            "raycastTarget", &Image::raycastTarget);
    });
    registry.Register<Text>("Text", [](Fields<Text>& f) {
        f("text", &Text::text)("fontSize", &Text::fontSize)("color", &Text::color);
    });
    // With no describe function given, the fields come from the type's own static `Describe`, or
    // there are none.
    registry.RegisterBase<Installer>("Installer");
    registry.Register<AudioSource>("AudioSource");

    // Navigation agents, animation and drawn lines.
    registry.Register<NavMeshAgent>("NavMeshAgent", [](Fields<NavMeshAgent>& f) {
        f("speed", &NavMeshAgent::speed)("angularSpeed", &NavMeshAgent::angularSpeed)(
            "acceleration", &NavMeshAgent::acceleration)("stoppingDistance", &NavMeshAgent::stoppingDistance)(
            "radius", &NavMeshAgent::radius)("height", &NavMeshAgent::height)("isStopped", &NavMeshAgent::isStopped);
    });
    registry.Register<Animator>("Animator", [](Fields<Animator>& f) {
        f("controller", &Animator::controller)("defaultState", &Animator::defaultState)(
            "parameters", &Animator::parameters)("states", &Animator::states)("transitions", &Animator::transitions)(
            "speed", &Animator::speed);
    });
    registry.Register<LineRenderer>("LineRenderer", [](Fields<LineRenderer>& f) {
        // Each key is written straight to its member; nothing here matches `positionCount` to the
        // length of `positions`.
        f("positionCount", &LineRenderer::positionCount)("positions", &LineRenderer::positions)(
            "useWorldSpace", &LineRenderer::useWorldSpace)("loop", &LineRenderer::loop)(
            "startWidth", &LineRenderer::startWidth)("endWidth", &LineRenderer::endWidth)(
            "color", &LineRenderer::color);
    });
}

}  // namespace engine
