#pragma once
// Navigation: NavMeshSurface builds the walkable mesh of a level scene from its box colliders;
// NavMesh answers queries (nearest mesh point, paths, straight walks) on the active scene's surface.
// Units: metres in world space, y up; angles in degrees. Main thread only.

#include <cstdint>
#include <glm/glm.hpp>
#include <limits>
#include <memory>
#include <vector>

#include "engine/scene/Component.h"

class dtNavMesh;
class dtNavMeshQuery;

namespace engine {

// The result of a point query: where the mesh was found (or where a walk stopped).
struct NavMeshHit {
    glm::vec3 position{0.0f};  // on the mesh
    glm::vec3 normal{0.0f};    // Raycast, FindClosestEdge: the edge's normal, towards the source; else 0
    float distance = std::numeric_limits<float>::infinity();  // metres from the source; infinity if none
    int mask = 0;  // area bit of the polygon at `position` (1 << area)
    bool hit = false;
};

enum class NavMeshPathStatus { PathComplete = 0, PathPartial = 1, PathInvalid = 2 };

// A path as corner points from start to end (both included): straight lines between them stay on
// the mesh. A partial path ends at the reachable point nearest to the target.
struct NavMeshPath {
    std::vector<glm::vec3> corners;
    NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;

    void ClearCorners() {
        corners.clear();
        status = NavMeshPathStatus::PathInvalid;
    }
    // Sum of the corner-to-corner distances, metres.
    float Length() const;
};

namespace detail {
// Frees Detour objects with the library's own functions (the header keeps Detour's headers out).
struct DetourFree {
    void operator()(dtNavMesh* mesh) const noexcept;
    void operator()(dtNavMeshQuery* query) const noexcept;
};
}  // namespace detail

// NavMeshSurface: the navigation mesh of one level scene, built from the scene's walkable geometry
// when the surface wakes (scene load, or AddComponent in a live scene) and on Rebuild().
//
// Geometry: every enabled, non-trigger BoxCollider on an active object whose layer is in
// includeLayers, as a solid box (center, size, then the object's world transform, so rotated and
// scaled boxes are exact). Tops flatter than agentMaxSlope with agentHeight of free space above
// become walkable, shrunk by agentRadius from walls and drops; a box standing on another blocks
// the ground under it. Islands under about 0.64 m2 (64 cells) are dropped. The mesh lies up to one
// cellHeight above flat geometry (a little more on slopes).
// Limits: one Recast tile, at most 2048 cells per side (204.8 m at the default cellSize; raise
// cellSize for larger levels), a vertical extent under 8191 cellHeights (409 m).
// Settings changed after the build take effect on Rebuild(). A failed build logs an error and
// leaves the surface empty: queries then find nothing.
// Queries use the first active and enabled surface of the engine's active scene (see NavMesh).
// At scene load, objects before the surface in scene order wake before it is built: query from
// Start, or put the surface first.
class NavMeshSurface : public Component {
public:
    float agentRadius = 0.3f;              // metres, >= 0: walkable area keeps this far from walls and drops
    float agentHeight = 1.8f;              // metres, >= 3 x cellHeight: free space needed above the floor
    float agentMaxClimb = 0.3f;            // metres, >= 0: highest step walked up or down
    float agentMaxSlope = 45.0f;           // degrees, 0..90: steepest walkable incline
    float cellSize = 0.1f;                 // metres, > 0: horizontal voxel size (the mesh's precision)
    float cellHeight = 0.05f;              // metres, > 0: vertical voxel size
    uint32_t includeLayers = 0xFFFFFFFFu;  // bit per GameObject::layer (0..31) whose boxes count

    NavMeshSurface();
    ~NavMeshSurface() override;

    void Awake() override;

    // Builds again from the scene's current geometry and settings (replaces the old mesh, also on
    // failure). Returns true when the new mesh has polygons.
    bool Rebuild();
    // Drops the mesh; queries on this surface find nothing until the next build.
    void RemoveData();

    bool HasMesh() const { return query_ != nullptr; }
    int PolygonCount() const { return polygonCount_; }
    // World bounds of the walkable polygons (zero when there is no mesh).
    glm::vec3 BoundsMin() const { return boundsMin_; }
    glm::vec3 BoundsMax() const { return boundsMax_; }
    // Counts builds (successful or not); an agent crowd rebinds when it changes.
    uint32_t BuildVersion() const { return buildVersion_; }

    // The Detour objects for engine code on top of the mesh (agents); null without a mesh. Valid
    // until the next build or until the surface is destroyed: keep Ref<NavMeshSurface> and
    // BuildVersion(), never these pointers across frames.
    dtNavMesh* GetDetourNavMesh() const { return navMesh_.get(); }
    dtNavMeshQuery* GetDetourQuery() const { return query_.get(); }

    // Queries on this surface; see NavMesh for their meaning.
    bool SamplePosition(glm::vec3 sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask) const;
    bool CalculatePath(glm::vec3 sourcePosition, glm::vec3 targetPosition, NavMeshPath& path,
                       int areaMask) const;
    bool Raycast(glm::vec3 sourcePosition, glm::vec3 targetPosition, NavMeshHit& hit, int areaMask) const;
    bool FindClosestEdge(glm::vec3 sourcePosition, NavMeshHit& hit, int areaMask) const;

private:
    bool Build();

    // Declared first so that the query (which reads the mesh) is destroyed before it.
    std::unique_ptr<dtNavMesh, detail::DetourFree> navMesh_;
    std::unique_ptr<dtNavMeshQuery, detail::DetourFree> query_;
    int polygonCount_ = 0;
    glm::vec3 boundsMin_{0.0f};
    glm::vec3 boundsMax_{0.0f};
    uint32_t buildVersion_ = 0;
};

// NavMesh: queries on the navigation mesh of the current engine's active scene. Without an engine,
// an active scene or a built surface in it, queries find nothing (Raycast reports a stop at once).
// areaMask: bit per area (bits 0..15 are used); all walkable ground is area 0 (WalkableArea).
class NavMesh {
public:
    static constexpr int AllAreas = -1;
    static constexpr int WalkableArea = 0;
    // Path and ray ends are first moved to the nearest mesh point within this distance, metres.
    static constexpr float EndpointSearchDistance = 2.0f;

    // The nearest point of the mesh to sourcePosition (straight-line distance) within maxDistance
    // metres (>= 0). hit.position, hit.distance and hit.mask describe it; false when none.
    static bool SamplePosition(glm::vec3 sourcePosition, NavMeshHit& hit, float maxDistance,
                               int areaMask = AllAreas);
    // The shortest corridor from source to target as corner points. True for a complete or partial
    // path (path.status tells which; a partial one ends as near the target as the mesh allows);
    // false, with no corners, when an end is not within EndpointSearchDistance of the mesh.
    // Limits: 512 polygons along the corridor, 256 corners.
    static bool CalculatePath(glm::vec3 sourcePosition, glm::vec3 targetPosition, NavMeshPath& path,
                              int areaMask = AllAreas);
    // Walks a straight line over the mesh from source towards target (in plan view; heights follow
    // the mesh). True when an edge stops it first: hit.position is where it stops, hit.normal the
    // edge's normal. False when it reaches target (hit.position = target on the mesh). A source
    // that is not near the mesh stops at once (true, distance 0).
    static bool Raycast(glm::vec3 sourcePosition, glm::vec3 targetPosition, NavMeshHit& hit,
                        int areaMask = AllAreas);
    // The nearest boundary edge of the mesh around sourcePosition (walls, drops, other areas).
    // False when the source is not near the mesh.
    static bool FindClosestEdge(glm::vec3 sourcePosition, NavMeshHit& hit, int areaMask = AllAreas);

    // The surface the queries use: the first active and enabled surface of the active scene, or null.
    static NavMeshSurface* ActiveSurface();
};

}  // namespace engine

// Build pipeline (NavMeshSurface::Build): boxes become 12 triangles each; triangles flatter than
// agentMaxSlope are marked walkable and rasterised into a voxel heightfield (cellSize x
// cellHeight), and each box's inside is filled column by column, so that a box is solid rather
// than a shell with a walkable room inside. Walkable spans under obstacles lower than
// agentMaxClimb are kept, ledges and spans with less than agentHeight above are dropped; the open
// space is eroded by agentRadius, split into watershed regions, traced as contours (edges at most
// 12 m, 1.3 cells of error) and turned into convex polygons of up to 6 vertices with a height
// detail mesh, which Detour loads as a single tile. Polygons carry area WalkableArea and the flag
// 1 << area, which areaMask filters.
