#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/core/Guard.h"
#include "engine/physics/Physics.h"

namespace engine {
namespace {

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The axis (0 x, 1 y, 2 z) along which the centres of `bounds` spread most.
template <typename Range, typename GetBounds>
int WidestAxis(const Range& items, GetBounds&& getBounds) {
    glm::dvec3 sum(0.0), sumSq(0.0);
    for (const auto& item : items) {
        const Aabb& b = getBounds(item);
        const glm::dvec3 c = glm::dvec3(b.min + b.max) * 0.5;
        sum += c;
        sumSq += c * c;
    }
    const double n = static_cast<double>(items.size());
    const glm::dvec3 variance = sumSq / n - (sum / n) * (sum / n);
    int axis = 0;
    if (variance.y > variance[axis]) axis = 1;
    if (variance.z > variance[axis]) axis = 2;
    return axis;
}

}  // namespace

PhysicsWorld::~PhysicsWorld() {
    // The scene takes every collider out before the world goes; this only guards against a stray one.
    for (Collider* c : colliders_) c->world_ = nullptr;
}

void PhysicsWorld::Close() {
    closed_ = true;
    contacts_.clear();
    heldExits_.clear();
}

// ---- membership ------------------------------------------------------------------------------

void PhysicsWorld::Add(Collider& collider) {
    if (collider.world_ || closed_) return;
    collider.world_ = this;
    collider.worldIndex_ = colliders_.size();
    collider.worldSerial_ = nextSerial_++;
    colliders_.push_back(&collider);
}

void PhysicsWorld::Remove(Collider& collider, bool sendExits) {
    if (collider.world_ != this) return;
    const size_t index = collider.worldIndex_;
    colliders_[index] = colliders_.back();
    colliders_[index]->worldIndex_ = index;
    colliders_.pop_back();
    collider.world_ = nullptr;

    // The pair ends with the collider; the survivor (and the leaving side) get their exits.
    const uint64_t serial = collider.worldSerial_;
    std::vector<Contact> ended;
    std::erase_if(contacts_, [&](const Contact& c) {
        if (c.key.a != serial && c.key.b != serial) return false;
        ended.push_back(c);
        return true;
    });
    if (!sendExits || ended.empty()) return;
    if (sending_) {
        heldExits_.insert(heldExits_.end(), ended.begin(), ended.end());
        return;
    }
    for (const Contact& c : ended) SendExit(c);
}

// ---- step ------------------------------------------------------------------------------------

void PhysicsWorld::Step() {
    // A callback of this world's events cannot start another step of it.
    if (sending_ || closed_) return;
    lastShapeTests_ = 0;
    lastPairChecks_ = 0;
    if (colliders_.empty() && contacts_.empty()) return;

    // 1. proxies: the shapes of the registered colliders on their current transforms
    BuildProxies();

    // 2. broad and narrow phase: the trigger pairs overlapping now, sorted by key
    std::vector<Contact> overlaps;
    FindOverlaps(overlaps);
    proxies_.clear();  // raw pointers end here: callbacks follow

    // 3. merge with the last step's contacts: ended, begun, going on
    std::vector<Contact> ended;
    std::vector<PairKey> begun, going;
    std::vector<Contact> merged;
    merged.reserve(overlaps.size());
    size_t i = 0, j = 0;
    while (i < contacts_.size() || j < overlaps.size()) {
        if (j == overlaps.size() || (i < contacts_.size() && contacts_[i].key < overlaps[j].key)) {
            ended.push_back(contacts_[i++]);
        } else if (i == contacts_.size() || overlaps[j].key < contacts_[i].key) {
            begun.push_back(overlaps[j].key);
            merged.push_back(overlaps[j++]);
        } else {
            going.push_back(contacts_[i].key);
            merged.push_back(contacts_[i++]);
            ++j;
        }
    }
    contacts_ = std::move(merged);

    // 4. events: exits, then enters, then stays; pairs that end meanwhile hold their exits back
    sending_ = true;
    for (const Contact& c : ended) SendExit(c);
    for (EventKind kind : {EventKind::Enter, EventKind::Stay}) {
        for (const PairKey& key : kind == EventKind::Enter ? begun : going) {
            // A's side, then B's; the contact is looked up again because calls may end it.
            for (int side = 0; side < 2; ++side) {
                Contact* c = FindContact(key);
                if (!c) break;
                bool& entered = side == 0 ? c->enteredA : c->enteredB;
                if (kind == EventKind::Stay && !entered) continue;
                entered = true;
                const Ref<Collider> self = side == 0 ? c->a : c->b;
                const Ref<Collider> other = side == 0 ? c->b : c->a;
                if (self && other) Send(kind, *self, *other);
            }
        }
    }

    // 5. exits held back during the calls above (their calls may hold back more)
    for (size_t k = 0; k < heldExits_.size(); ++k) {
        const Contact c = heldExits_[k];
        SendExit(c);
    }
    heldExits_.clear();
    sending_ = false;
}

void PhysicsWorld::BuildProxies() {
    proxies_.clear();
    proxies_.reserve(colliders_.size());
    for (Collider* c : colliders_) {
        Proxy p;
        p.collider = c;
        p.object = &c->GetGameObject();
        p.body = c->GetAttachedRigidbody();
        p.serial = c->worldSerial_;
        p.trigger = c->isTrigger;
        if (const auto* box = dynamic_cast<const BoxCollider*>(c)) {
            p.kind = ShapeKind::Box;
            p.box = box->GetWorldBox();
            p.bounds = p.box.Bounds();
        } else if (const auto* sphere = dynamic_cast<const SphereCollider*>(c)) {
            p.kind = ShapeKind::Sphere;
            p.sphere = sphere->GetWorldSphere();
            p.bounds = p.sphere.Bounds();
        } else {
            continue;  // a shape this world cannot test; it still answers ray casts
        }
        // A transform gone wrong (NaN, infinity) must not upset the sort; such a shape meets nothing.
        if (!Finite(p.bounds.min) || !Finite(p.bounds.max)) continue;
        proxies_.push_back(p);
    }
}

void PhysicsWorld::FindOverlaps(std::vector<Contact>& overlaps) {
    overlaps.clear();
    if (proxies_.size() < 2) return;
    if (std::none_of(proxies_.begin(), proxies_.end(), [](const Proxy& p) { return p.trigger; })) return;

    // Sort by the start of the bounds along the widest axis; sweep, keeping the proxies whose
    // bounds still reach the sweep position in two lists, triggers and the rest.
    const int axis = WidestAxis(proxies_, [](const Proxy& p) -> const Aabb& { return p.bounds; });
    std::vector<uint32_t> order(proxies_.size());
    for (uint32_t k = 0; k < order.size(); ++k) order[k] = k;
    std::sort(order.begin(), order.end(), [&](uint32_t l, uint32_t r) {
        const float lm = proxies_[l].bounds.min[axis], rm = proxies_[r].bounds.min[axis];
        return lm < rm || (lm == rm && proxies_[l].serial < proxies_[r].serial);
    });

    // Open lists by class (trigger or not, body or not): a proxy only meets the classes that can
    // make a trigger pair with it, so static zones never look at each other.
    auto classOf = [](const Proxy& p) { return (p.trigger ? 2 : 0) | (p.body ? 1 : 0); };
    auto canPair = [](int c, int d) { return ((c | d) & 2) != 0 && ((c | d) & 1) != 0; };
    std::vector<uint32_t> open[4];
    auto test = [&](const Proxy& p, const Proxy& q) {
        ++lastPairChecks_;
        if (p.object == q.object || (p.body && p.body == q.body)) return;
        if (!p.bounds.Overlaps(q.bounds)) return;
        ++lastShapeTests_;
        if (!ShapesOverlap(p, q)) return;
        const Proxy& first = p.serial < q.serial ? p : q;
        const Proxy& second = p.serial < q.serial ? q : p;
        overlaps.push_back(Contact{{first.serial, second.serial}, first.collider, second.collider});
    };
    for (uint32_t k : order) {
        const Proxy& p = proxies_[k];
        const float position = p.bounds.min[axis];
        const int cls = classOf(p);
        for (int other = 0; other < 4; ++other) {
            if (!canPair(cls, other)) continue;
            // Bounds that end before this one starts can meet nothing later in the sweep either.
            std::erase_if(open[other], [&](uint32_t q) { return proxies_[q].bounds.max[axis] < position; });
            for (uint32_t q : open[other]) test(p, proxies_[q]);
        }
        open[cls].push_back(k);
    }
    std::sort(overlaps.begin(), overlaps.end(),
              [](const Contact& l, const Contact& r) { return l.key < r.key; });
}

bool PhysicsWorld::ShapesOverlap(const Proxy& p, const Proxy& q) const {
    if (p.kind == ShapeKind::Box && q.kind == ShapeKind::Box) return Overlap(p.box, q.box);
    if (p.kind == ShapeKind::Sphere && q.kind == ShapeKind::Sphere) return Overlap(p.sphere, q.sphere);
    if (p.kind == ShapeKind::Sphere) return Overlap(p.sphere, q.box);
    return Overlap(q.sphere, p.box);
}

PhysicsWorld::Contact* PhysicsWorld::FindContact(const PairKey& key) {
    auto it = std::lower_bound(contacts_.begin(), contacts_.end(), key,
                               [](const Contact& c, const PairKey& k) { return c.key < k; });
    return it != contacts_.end() && it->key == key ? &*it : nullptr;
}

// ---- events ----------------------------------------------------------------------------------

void PhysicsWorld::SendExit(const Contact& contact) {
    if (contact.enteredA)
        if (Collider* a = contact.a.Get(); a && contact.b) Send(EventKind::Exit, *a, *contact.b);
    if (contact.enteredB)
        if (Collider* b = contact.b.Get(); b && contact.a) Send(EventKind::Exit, *b, *contact.a);
}

void PhysicsWorld::Send(EventKind kind, Collider& self, Collider& other) {
    // Every component of the object, each with the other collider; calls may add components.
    const Ref<Collider> otherRef(&other);
    std::vector<Ref<Component>> targets;
    for (const auto& c : self.GetGameObject().Components()) targets.emplace_back(c.get());
    const char* what = kind == EventKind::Enter  ? "OnTriggerEnter"
                       : kind == EventKind::Stay ? "OnTriggerStay"
                                                 : "OnTriggerExit";
    for (const Ref<Component>& ref : targets) {
        Component* target = ref.Get();
        Collider* o = otherRef.Get();
        if (!o) return;
        if (!target) continue;
        Guarded(target->GetName(), what, [&] {
            switch (kind) {
                case EventKind::Enter:
                    target->OnTriggerEnter(*o);
                    break;
                case EventKind::Stay:
                    target->OnTriggerStay(*o);
                    break;
                case EventKind::Exit:
                    target->OnTriggerExit(*o);
                    break;
            }
        });
    }
}

// ---- ray casts -------------------------------------------------------------------------------

namespace {

RaycastHit MakeHit(Collider& c, const Ray& ray, const RayIntersection& at) {
    RaycastHit hit;
    hit.collider = &c;
    hit.transform = &c.GetTransform();
    hit.point = ray.GetPoint(at.distance);
    hit.normal = at.normal;
    hit.distance = at.distance;
    return hit;
}

bool Eligible(const Collider& c, int layerMask, bool hitTriggers) {
    return (hitTriggers || !c.isTrigger) && Physics::IsInLayerMask(c.GetGameObject().layer, layerMask);
}

}  // namespace

bool PhysicsWorld::RaycastNearest(const Ray& ray, float maxDistance, int layerMask, bool hitTriggers,
                                  RaycastHit& hit) const {
    Collider* best = nullptr;
    RayIntersection bestAt;
    for (Collider* c : colliders_) {
        if (!Eligible(*c, layerMask, hitTriggers)) continue;
        const auto at = c->IntersectRay(ray, best ? bestAt.distance : maxDistance);
        if (!at || (best && !(at->distance < bestAt.distance))) continue;
        best = c;
        bestAt = *at;
    }
    if (!best) return false;
    hit = MakeHit(*best, ray, bestAt);
    return true;
}

void PhysicsWorld::RaycastAll(const Ray& ray, float maxDistance, int layerMask, bool hitTriggers,
                              std::vector<RaycastHit>& out) const {
    for (Collider* c : colliders_) {
        if (!Eligible(*c, layerMask, hitTriggers)) continue;
        if (const auto at = c->IntersectRay(ray, maxDistance)) out.push_back(MakeHit(*c, ray, *at));
    }
}

void PhysicsWorld::OverlapSphere(const Sphere& sphere, int layerMask, bool hitTriggers,
                                 std::vector<Ref<Collider>>& out) const {
    const Aabb bounds = sphere.Bounds();
    for (Collider* c : colliders_) {
        if (!Eligible(*c, layerMask, hitTriggers) || !c->GetBounds().Overlaps(bounds)) continue;
        bool touches = false;
        if (const auto* box = dynamic_cast<const BoxCollider*>(c))
            touches = Overlap(sphere, box->GetWorldBox());
        else if (const auto* ball = dynamic_cast<const SphereCollider*>(c))
            touches = Overlap(sphere, ball->GetWorldSphere());
        if (touches) out.emplace_back(c);
    }
}

}  // namespace engine
