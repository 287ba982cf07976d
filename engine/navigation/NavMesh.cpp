/*
 * Builds a navigation mesh from a scene's box colliders with Recast and answers queries on it with
 * Detour. Build turns the boxes into voxels, keeps what the agent can stand on, and converts that
 * through regions, contours and polygons into a single Detour tile. The surface's data is dropped
 * at the start and set again at the very end, so a failed build leaves no mesh. Queries first snap
 * their start to a polygon through FindNearest, then work from there. The static NavMesh functions
 * forward to the first usable surface registered for the active scene.
 */
#include "engine/navigation/NavMesh.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "engine/physics/Collider.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"

namespace engine {

// ---- ownership of library objects --------------------------------------------------------------

void detail::DetourFree::operator()(dtNavMesh* mesh) const noexcept {
    dtFreeNavMesh(mesh);
}
void detail::DetourFree::operator()(dtNavMeshQuery* query) const noexcept {
    dtFreeNavMeshQuery(query);
}

namespace {

// Turns a library free function into a unique_ptr deleter. The function is a template argument, so
// the deleter holds no state, and every early return in Build releases what was allocated so far.
template <auto FreeFunction>
struct FreeWith {
    template <typename T>
    void operator()(T* p) const noexcept {
        FreeFunction(p);
    }
};

using HeightfieldPtr = std::unique_ptr<rcHeightfield, FreeWith<&rcFreeHeightField>>;
using CompactHeightfieldPtr = std::unique_ptr<rcCompactHeightfield, FreeWith<&rcFreeCompactHeightfield>>;
using ContourSetPtr = std::unique_ptr<rcContourSet, FreeWith<&rcFreeContourSet>>;
using PolyMeshPtr = std::unique_ptr<rcPolyMesh, FreeWith<&rcFreePolyMesh>>;
using PolyMeshDetailPtr = std::unique_ptr<rcPolyMeshDetail, FreeWith<&rcFreePolyMeshDetail>>;
using TileDataPtr = std::unique_ptr<unsigned char, FreeWith<&dtFree>>;

// Build constants that are not settings (cells are cellSize squares).
constexpr int kMaxCellsPerSide = 2048;
// Counted in cells, so the area dropped grows with cellSize: at 0.25 the 64 cells cover 4 square
// world units.
constexpr int kMinRegionCells = 8 * 8;      // islands smaller than this are dropped
constexpr int kMergeRegionCells = 20 * 20;  // regions smaller than this merge into neighbours
// Build divides this by cellSize, which keeps the longest contour edge about the same in the world
// at any resolution.
constexpr float kMaxEdgeMetres = 12.0f;
// How far, in cells, a simplified contour may stray from the raw voxel border.
constexpr float kMaxSimplificationCells = 1.3f;
// Size of the query's node pool. A search that uses it up ends with a partial path to the closest
// point reached.
constexpr int kQueryNodes = 2048;
// A longer corridor is cut off here, and CalculatePath then reports the path as partial.
constexpr int kMaxPathPolys = 512;
constexpr int kMaxCorners = 256;
constexpr int kMaxRayPolys = 256;

// Sends Recast's own warnings and errors to the engine log under the surface's name.
class BuildContext final : public rcContext {
public:
    explicit BuildContext(const std::string& owner) : rcContext(true), owner_(owner) { enableTimer(false); }

protected:
    // Progress messages are dropped. A negative length becomes 0 before the cast, since as a
    // size_t it would be huge.
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        const std::string_view text(msg, static_cast<size_t>(std::max(len, 0)));
        if (category == RC_LOG_ERROR)
            Log::Error("NavMeshSurface '{}': Recast: {}", owner_, text);
        else if (category == RC_LOG_WARNING)
            Log::Warning("NavMeshSurface '{}': Recast: {}", owner_, text);
    }

private:
    // A reference, not a copy: the string must outlive this context, as `name` does in Build.
    const std::string& owner_;
};

// The surfaces that registered in their Awake, per engine; Refs read null once a surface is gone.
class NavMeshSurfaces final : public EngineService {
public:
    explicit NavMeshSurfaces(Engine&) {}
    // In the order of their Awake calls. ActiveSurface takes the first match, so the earlier
    // surface wins when a scene has several.
    std::vector<Ref<NavMeshSurface>> surfaces;
};

// ---- geometry --------------------------------------------------------------------------------

// A box as Recast sees it: its 12 surface triangles, plus its inside, which is filled column by
// column. Triangles alone would leave a hollow shell, and the floor under a box taller than
// agentHeight (the ground's top meeting the box's bottom) would count as a walkable room.
struct SolidBox {
    // In local space the box is axis-aligned, which is where FillSolid tests it; the world bounds
    // just limit which columns it visits.
    glm::mat4 worldToLocal{1.0f};
    glm::vec3 localMin{0.0f}, localMax{0.0f};
    glm::vec3 worldMin{0.0f}, worldMax{0.0f};
};

// The flat arrays are in the layout Recast takes. Triangles go to the rasteriser and solids to
// FillSolid; a flattened box adds triangles but no solid.
struct LevelGeometry {
    std::vector<float> vertices;  // x, y, z per vertex
    std::vector<int> triangles;   // three vertex indices per triangle
    std::vector<SolidBox> solids;
};

bool IsFinite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Appends a box's 8 corners and 12 triangles, wound so that each face's normal points out of the
// box (Recast marks walkable triangles by their normal), and its solid for the fill.
bool AppendBox(const BoxCollider& box, LevelGeometry& level) {
    const glm::mat4 toWorld = box.GetTransform().LocalToWorldMatrix();
    // Absolute, so that a negative size describes the same box. Otherwise localMin would exceed
    // localMax and the face winding could flip.
    const glm::vec3 half = glm::abs(box.size) * 0.5f;
    glm::vec3 corners[8];
    SolidBox solid;
    solid.worldMin = glm::vec3(FLT_MAX);
    solid.worldMax = glm::vec3(-FLT_MAX);
    for (int i = 0; i < 8; ++i) {
        // Bit 0 of i picks the x side, bit 1 the y side and bit 2 the z side: corner 5 (binary
        // 101) is +x, -y, +z. The face loop below depends on this numbering.
        const glm::vec3 local = box.center + glm::vec3((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y,
                                                       (i & 4) ? half.z : -half.z);
        corners[i] = glm::vec3(toWorld * glm::vec4(local, 1.0f));
        // Returning before anything is appended keeps a rejected box from leaving stray vertices
        // in `level`.
        if (!IsFinite(corners[i])) return false;
        solid.worldMin = glm::min(solid.worldMin, corners[i]);
        solid.worldMax = glm::max(solid.worldMax, corners[i]);
    }
    // All boxes share one vertex array, so the triangle indices need this offset: 0 for the first
    // box, 8 for the second.
    const int base = static_cast<int>(level.vertices.size() / 3);
    for (const glm::vec3& c : corners) level.vertices.insert(level.vertices.end(), {c.x, c.y, c.z});

    // A mirroring transform (negative scale) turns every face inside out.
    const float determinant = glm::determinant(glm::mat3(toWorld));
    const bool mirrored = determinant < 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = 0; side < 2; ++side) {
            // Tangents u, v with u x v along the face's outward normal.
            int u = (axis + 1) % 3, v = (axis + 2) % 3;
            // For axis 0 the tangents are y and z, and y x z = +x, which is outward on the far
            // side. The near side needs the opposite normal, so its tangents are swapped;
            // mirroring reverses the choice once more.
            if ((side == 0) != mirrored) std::swap(u, v);
            // `fixed` holds the axis bit of the far face, and du and dv switch the other two bits.
            // For the unmirrored top face (axis 1, side 1) fixed is 2, u is 2 and v is 0, which
            // gives corners 2, 6, 7 and 3.
            const int fixed = side ? (1 << axis) : 0;
            auto corner = [&](int du, int dv) { return base + (fixed | (du << u) | (dv << v)); };
            const int quad[4] = {corner(0, 0), corner(1, 0), corner(1, 1), corner(0, 1)};
            level.triangles.insert(level.triangles.end(),
                                   {quad[0], quad[1], quad[2], quad[0], quad[2], quad[3]});
        }
    }
    // A flattened transform has no inside to fill.
    if (std::abs(determinant) > 1e-12f) {
        // The determinant test also matters here, because a singular matrix has no inverse.
        solid.worldToLocal = glm::inverse(toWorld);
        solid.localMin = box.center - half;
        solid.localMax = box.center + half;
        level.solids.push_back(solid);
    }
    return true;
}

LevelGeometry CollectGeometry(const Scene& scene, uint32_t includeLayers) {
    LevelGeometry level;
    // Enabled flags, not IsActiveAndEnabled: at scene load, colliders later in scene order have
    // not had their OnEnable yet when the surface wakes.
    scene.VisitObjects(false, [&](const GameObject& go) {
        // The range test comes first because shifting a 32-bit value by a negative count, or by 32
        // or more, is undefined. Layer 3 is included when includeLayers has the bit of value 8.
        if (go.layer < 0 || go.layer > 31 || !((includeLayers >> go.layer) & 1u)) return true;
        for (const BoxCollider* box : go.GetComponents<BoxCollider>()) {
            if (!box->IsEnabled() || box->isTrigger) continue;
            // One unusable collider costs a warning, not the whole build.
            if (!AppendBox(*box, level))
                Log::Warning(
                    "NavMeshSurface: the BoxCollider of '{}' has a non-finite size or transform; skipped",
                    go.name);
        }
        return true;
    });
    return level;
}

// Adds an unwalkable span for the part of the box that each column's centre line passes through.
// Spans merge with the rasterised faces; a merged span keeps the walkability of its top face.
bool FillSolid(rcContext& ctx, rcHeightfield& hf, const SolidBox& box, int mergeThreshold) {
    const float cs = hf.cs, ch = hf.ch;
    // Columns under the box's world bounds, clipped to the grid. With bmin x = -10 and cells of
    // 0.5, a box from x = -1 to 1 covers columns 18 to 22. For a rotated box some of them miss it,
    // which the test per column finds out.
    const int x0 = std::max(0, static_cast<int>(std::floor((box.worldMin.x - hf.bmin[0]) / cs)));
    const int x1 = std::min(hf.width - 1, static_cast<int>(std::floor((box.worldMax.x - hf.bmin[0]) / cs)));
    // Recast's `height` is the number of cells along z, not a vertical size.
    const int z0 = std::max(0, static_cast<int>(std::floor((box.worldMin.z - hf.bmin[2]) / cs)));
    const int z1 = std::min(hf.height - 1, static_cast<int>(std::floor((box.worldMax.z - hf.bmin[2]) / cs)));
    // The vertical line through (x, z) in box space: origin + t * up, where t is world y.
    const glm::vec3 up = glm::vec3(box.worldToLocal * glm::vec4(0, 1, 0, 0));
    for (int z = z0; z <= z1; ++z) {
        for (int x = x0; x <= x1; ++x) {
            const float wx = hf.bmin[0] + (static_cast<float>(x) + 0.5f) * cs;
            const float wz = hf.bmin[2] + (static_cast<float>(z) + 0.5f) * cs;
            const glm::vec3 origin = glm::vec3(box.worldToLocal * glm::vec4(wx, 0, wz, 1));
            float tMin = -FLT_MAX, tMax = FLT_MAX;
            // Each axis narrows [tMin, tMax] to the stretch of the line between its two faces.
            // Once the interval is empty the line misses the box and the loop stops.
            for (int i = 0; i < 3 && tMin <= tMax; ++i) {
                // The line runs parallel to these two faces, as it does for x and z of an upright
                // box. Dividing by up[i] would be meaningless: the line is either between them all
                // the way or outside the box.
                if (std::abs(up[i]) < 1e-9f) {
                    if (origin[i] < box.localMin[i] || origin[i] > box.localMax[i]) tMax = -FLT_MAX;
                    continue;
                }
                float a = (box.localMin[i] - origin[i]) / up[i], b = (box.localMax[i] - origin[i]) / up[i];
                // The vertical may run against the local axis, for instance in a box turned upside
                // down, so the two crossings can come in reverse order.
                if (a > b) std::swap(a, b);
                tMin = std::max(tMin, a);
                tMax = std::min(tMax, b);
            }
            if (tMin > tMax) continue;
            // World heights become cells above bmin, rounded outwards. With bmin y = 0 and cells
            // of 0.2, a stretch from 0.5 to 1.1 gives lo = 2 and hi = 6. The lower limit lo + 1
            // keeps a very thin stretch from becoming an empty span.
            const int lo =
                std::clamp(static_cast<int>(std::floor((tMin - hf.bmin[1]) / ch)), 0, RC_SPAN_MAX_HEIGHT);
            const int hi =
                std::clamp(static_cast<int>(std::ceil((tMax - hf.bmin[1]) / ch)), lo + 1, RC_SPAN_MAX_HEIGHT);
            // When the tops of two merging spans differ by at most mergeThreshold, Recast keeps
            // the higher area number. The null area is the lowest, so this filling does not erase
            // the walkable top face of the same box.
            if (!rcAddSpan(&ctx, hf, x, z, static_cast<unsigned short>(lo), static_cast<unsigned short>(hi),
                           RC_NULL_AREA, mergeThreshold))
                return false;
        }
    }
    return true;
}

// ---- queries -----------------------------------------------------------------------------------

dtQueryFilter MakeFilter(int areaMask) {
    // Polygon flags are 16 bits wide, so the mask is cut to its low half: -1 becomes 0xFFFF and
    // accepts any flagged polygon. A polygon passes if it shares at least one bit with the mask,
    // so a mask of 0 finds nothing.
    dtQueryFilter filter;
    filter.setIncludeFlags(static_cast<unsigned short>(static_cast<uint32_t>(areaMask) & 0xFFFFu));
    filter.setExcludeFlags(0);
    return filter;
}

// Keeps the polygon whose closest point is nearest (straight line) to the centre.
class NearestPolygon final : public dtPolyQuery {
public:
    // Keeps the reference and the pointer without copying, so both must outlive this object;
    // FindNearest holds all three on its stack.
    NearestPolygon(const dtNavMeshQuery& query, const float* center) : query_(query), center_(center) {}

    // Detour may call this several times during one search, a batch of polygons at a time, so the
    // best candidate is kept in members between calls. A polygon that cannot be measured is passed
    // over.
    void process(const dtMeshTile* /*tile*/, dtPoly** /*polys*/, dtPolyRef* refs, int count) override {
        for (int i = 0; i < count; ++i) {
            float closest[3];
            bool overPolygon = false;
            if (dtStatusFailed(query_.closestPointOnPoly(refs[i], center_, closest, &overPolygon))) continue;
            const float dx = closest[0] - center_[0], dy = closest[1] - center_[1],
                        dz = closest[2] - center_[2];
            const float d2 = dx * dx + dy * dy + dz * dz;
            // Strictly less, so among equally near polygons the one seen first stays.
            if (d2 < bestDistanceSquared) {
                bestDistanceSquared = d2;
                best = refs[i];
                std::copy(closest, closest + 3, bestPoint);
            }
        }
    }

    dtPolyRef best = 0;
    float bestPoint[3] = {0, 0, 0};
    float bestDistanceSquared = FLT_MAX;

private:
    const dtNavMeshQuery& query_;
    const float* center_;
};

// A zero ref means that nothing was found. Callers test it before they use the point or the
// distance.
struct NearestResult {
    dtPolyRef ref = 0;
    glm::vec3 point{0.0f};
    float distance = std::numeric_limits<float>::infinity();
};

// Snaps a point to the mesh. Detour collects candidates from a cube around the point,
// NearestPolygon picks the nearest, and the true distance is checked last. NaN in the distance or
// the point gives an empty result.
NearestResult FindNearest(const dtNavMeshQuery& query, const dtQueryFilter& filter, glm::vec3 point,
                          float maxDistance) {
    NearestResult result;
    if (!(maxDistance >= 0) || !IsFinite(point)) return result;
    const float center[3] = {point.x, point.y, point.z};
    // Callers may pass an infinite distance. The cube must stay finite, since Detour converts its
    // corners to integer coordinates.
    const float extent = std::min(maxDistance, 1e6f);
    const float halfExtents[3] = {extent, extent, extent};
    NearestPolygon nearest(query, center);
    query.queryPolygons(center, halfExtents, &filter, &nearest);
    if (!nearest.best) return result;
    const float distance = std::sqrt(nearest.bestDistanceSquared);
    // The cube reaches farther at its corners than maxDistance does. With maxDistance 1 a corner
    // is about 1.73 away, so a polygon found at 1.5 is turned down here.
    if (distance > maxDistance) return result;
    result.ref = nearest.best;
    result.point = {nearest.bestPoint[0], nearest.bestPoint[1], nearest.bestPoint[2]};
    result.distance = distance;
    return result;
}

// Gives the polygon's area as a mask bit, the same form as areaMask, or 0 for a reference the mesh
// does not know.
int AreaBit(const dtNavMesh& mesh, dtPolyRef ref) {
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    if (dtStatusFailed(mesh.getTileAndPolyByRef(ref, &tile, &poly))) return 0;
    return 1 << poly->getArea();
}

// Detour takes points as three floats in a row, which is how glm::vec3 stores x, y and z. The
// pointer lives no longer than the vector.
const float* Ptr(const glm::vec3& v) {
    return &v.x;
}

}  // namespace

// ---- NavMeshPath -------------------------------------------------------------------------------

float NavMeshPath::Length() const {
    float length = 0;
    // Starts at the second corner, so a path with no corner or just one has length 0.
    for (size_t i = 1; i < corners.size(); ++i) length += glm::distance(corners[i - 1], corners[i]);
    return length;
}

// ---- NavMeshSurface ------------------------------------------------------------------------------

NavMeshSurface::NavMeshSurface() = default;
NavMeshSurface::~NavMeshSurface() = default;

void NavMeshSurface::Awake() {
    auto& registry = GetScene().GetEngine().GetService<NavMeshSurfaces>().surfaces;
    // Nothing removes a surface from the list when it is destroyed; its null entry stays until the
    // next registration sweeps it out here.
    std::erase_if(registry, [](const Ref<NavMeshSurface>& r) { return r.IsNull(); });
    registry.emplace_back(this);
    // The result is not needed: after a failure the surface stays registered without a mesh, and a
    // later Rebuild can still fill it.
    Build();
}

bool NavMeshSurface::Rebuild() {
    return Build();
}

void NavMeshSurface::RemoveData() {
    // The query holds a pointer to the mesh, so it has to go first. A null query_ is also how the
    // query methods recognise that there is no mesh.
    query_.reset();
    navMesh_.reset();
    polygonCount_ = 0;
    boundsMin_ = boundsMax_ = glm::vec3(0.0f);
}

bool NavMeshSurface::Build() {
    RemoveData();
    // Counts attempts, not successes, because a failed build changes the data too: it removes the
    // old mesh.
    ++buildVersion_;
    const std::string& name = GetName();
    auto fail = [&](std::string_view why) {
        Log::Error("NavMeshSurface '{}': build failed: {}", name, why);
        return false;
    };

    // Settings (written so that NaN fails too).
    if (!(cellSize > 0) || !(cellHeight > 0)) return fail("cellSize and cellHeight must be > 0");
    if (!(agentRadius >= 0) || !(agentMaxClimb >= 0))
        return fail("agentRadius and agentMaxClimb must be >= 0");
    // Recast needs at least 3 voxels of agent height. With cellHeight 0.2 the smallest height
    // accepted is about 0.6.
    if (!(agentHeight >= 3 * cellHeight)) return fail("agentHeight must be at least 3 cellHeights");
    if (!(agentMaxSlope >= 0 && agentMaxSlope <= 90)) return fail("agentMaxSlope must be 0..90 degrees");

    LevelGeometry level = CollectGeometry(GetScene(), includeLayers);
    if (level.triangles.empty()) {
        Log::Error(
            "NavMeshSurface '{}': no walkable geometry (enabled, non-trigger BoxColliders on active "
            "objects of the included layers)",
            name);
        return false;
    }
    const int vertexCount = static_cast<int>(level.vertices.size() / 3);
    const int triangleCount = static_cast<int>(level.triangles.size() / 3);

    rcConfig cfg{};
    cfg.cs = cellSize;
    cfg.ch = cellHeight;
    cfg.walkableSlopeAngle = agentMaxSlope;
    // Rounding goes against the agent: height and radius up, climb down. With cellHeight 0.2 and
    // cellSize 0.3, a height of 1.9 becomes 10 cells, a climb of 0.5 becomes 2 and a radius of 0.5
    // becomes 2.
    cfg.walkableHeight = static_cast<int>(std::ceil(agentHeight / cellHeight));
    cfg.walkableClimb = static_cast<int>(std::floor(agentMaxClimb / cellHeight));
    cfg.walkableRadius = static_cast<int>(std::ceil(agentRadius / cellSize));
    // A cellSize above 12 gives 0 here, which Recast takes as no limit on edge length.
    cfg.maxEdgeLen = static_cast<int>(kMaxEdgeMetres / cellSize);
    cfg.maxSimplificationError = kMaxSimplificationCells;
    cfg.minRegionArea = kMinRegionCells;
    cfg.mergeRegionArea = kMergeRegionCells;
    // Detour's own limit; dtCreateNavMeshData refuses polygons with more corners.
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.detailSampleDist = cellSize * 6;
    cfg.detailSampleMaxError = cellHeight;
    rcCalcBounds(level.vertices.data(), vertexCount, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // Checked before the heightfield is allocated, because memory grows with the product of both
    // sides: the largest grid allowed already has about 4.2 million columns.
    if (cfg.width > kMaxCellsPerSide || cfg.height > kMaxCellsPerSide)
        return fail(fmt::format("the level is {} x {} cells, more than {} per side; raise cellSize",
                                cfg.width, cfg.height, kMaxCellsPerSide));
    // Recast stores span heights in 13 bits, so a taller level cannot be represented.
    if ((cfg.bmax[1] - cfg.bmin[1]) / cfg.ch >= static_cast<float>(RC_SPAN_MAX_HEIGHT))
        return fail("the level is taller than 8191 cellHeights; raise cellHeight");
    // The grid size is rounded to the nearest cell, so a level 0.1 wide with cells of 0.3 would
    // come out 0 cells wide.
    cfg.width = std::max(cfg.width, 1);
    cfg.height = std::max(cfg.height, 1);

    BuildContext ctx(name);

    // Voxels: walkable triangles rasterised, boxes filled, then filtered for what an agent can stand on.
    std::vector<unsigned char> areas(static_cast<size_t>(triangleCount), RC_NULL_AREA);
    // Marks the triangles whose normal points up steeply enough for the slope limit; the others
    // keep RC_NULL_AREA. This is where AppendBox's winding counts: a top face wound the other way
    // would point down and give no floor.
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, level.vertices.data(), vertexCount,
                            level.triangles.data(), triangleCount, areas.data());
    HeightfieldPtr solid(rcAllocHeightfield());
    if (!solid ||
        !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail("out of memory for the heightfield");
    if (!rcRasterizeTriangles(&ctx, level.vertices.data(), vertexCount, level.triangles.data(), areas.data(),
                              triangleCount, *solid, cfg.walkableClimb))
        return fail("could not rasterise the geometry");
    // Has to come before the filters, which judge headroom by the gaps between spans. An unfilled
    // box would still show its hollow inside as such a gap.
    for (const SolidBox& box : level.solids)
        if (!FillSolid(ctx, *solid, box, cfg.walkableClimb)) return fail("could not fill the boxes");
    // This filter makes low obstacles within the climb height walkable again, so it runs first.
    // The next two then remove ledges and floors without enough headroom, including those it has
    // just restored.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    // Open space: eroded by the agent's radius, split into regions.
    CompactHeightfieldPtr open(rcAllocCompactHeightfield());
    if (!open || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *open))
        return fail("could not build the compact heightfield");
    // The compact heightfield has taken over, so the voxels are freed early to lower peak memory.
    solid.reset();
    // Pulls the border in by the agent's radius, so that queries can treat the agent as a point
    // and still keep its body clear of walls.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *open))
        return fail("could not erode the walkable area");
    if (!rcBuildDistanceField(&ctx, *open)) return fail("could not build the distance field");
    // Regions grow along the distance field, so that must exist by now. The 0 is the border size:
    // a single tile has no neighbours that need an overlap.
    if (!rcBuildRegions(&ctx, *open, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return fail("could not build regions");

    // Polygons: region contours, convex polygons, height detail.
    ContourSetPtr contours(rcAllocContourSet());
    if (!contours || !rcBuildContours(&ctx, *open, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours))
        return fail("could not trace contours");
    PolyMeshPtr polys(rcAllocPolyMesh());
    if (!polys || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *polys))
        return fail("could not build polygons");
    // Recast can succeed with an empty mesh. Detour would refuse it further down with a far less
    // helpful message.
    if (polys->npolys == 0)
        return fail("no walkable polygons (surfaces too small, too steep or too low for the agent)");
    PolyMeshDetailPtr detail(rcAllocPolyMeshDetail());
    if (!detail ||
        !rcBuildPolyMeshDetail(&ctx, *polys, *open, cfg.detailSampleDist, cfg.detailSampleMaxError, *detail))
        return fail("could not build the height detail");
    open.reset();
    contours.reset();

    // Recast numbers its walkable area 63, which has no place among 16 flag bits, so it is
    // replaced by the engine's own area number before Detour copies the arrays.
    for (int i = 0; i < polys->npolys; ++i) {
        const bool walkable = polys->areas[i] == RC_WALKABLE_AREA;
        polys->areas[i] = walkable ? static_cast<unsigned char>(NavMesh::WalkableArea) : RC_NULL_AREA;
        // The flag is the bit of the area number, so the areaMask of a query can serve directly as
        // Detour's include flags in MakeFilter.
        polys->flags[i] = walkable ? static_cast<unsigned short>(1u << NavMesh::WalkableArea) : 0;
    }

    // Detour tile.
    dtNavMeshCreateParams params{};
    params.verts = polys->verts;
    params.vertCount = polys->nverts;
    params.polys = polys->polys;
    params.polyAreas = polys->areas;
    params.polyFlags = polys->flags;
    params.polyCount = polys->npolys;
    params.nvp = polys->nvp;
    params.detailMeshes = detail->meshes;
    params.detailVerts = detail->verts;
    params.detailVertsCount = detail->nverts;
    params.detailTris = detail->tris;
    params.detailTriCount = detail->ntris;
    // These three are in world units, unlike the cell counts of the same names in cfg.
    params.walkableHeight = agentHeight;
    params.walkableRadius = agentRadius;
    params.walkableClimb = agentMaxClimb;
    rcVcopy(params.bmin, polys->bmin);
    rcVcopy(params.bmax, polys->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    // The bounding volume tree lets box searches such as the one in FindNearest skip most of the
    // tile's polygons.
    params.buildBvTree = true;
    unsigned char* rawData = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &rawData, &dataSize))
        return fail(fmt::format("Detour could not make the tile ({} vertices, {} polygons)", polys->nverts,
                                polys->npolys));
    TileDataPtr data(rawData);

    std::unique_ptr<dtNavMesh, detail::DetourFree> mesh(dtAllocNavMesh());
    if (!mesh) return fail("out of memory for the navigation mesh");
    // With DT_TILE_FREE_DATA the mesh takes over the buffer once init succeeds. On failure it is
    // still held by `data`, which frees it on return.
    if (dtStatusFailed(mesh->init(data.get(), dataSize, DT_TILE_FREE_DATA)))
        return fail("Detour could not load the tile");
    data.release();  // the mesh owns it now
    // Declared after `mesh`, so an early return destroys the query first, while the mesh it points
    // to still exists.
    std::unique_ptr<dtNavMeshQuery, detail::DetourFree> query(dtAllocNavMeshQuery());
    if (!query || dtStatusFailed(query->init(mesh.get(), kQueryNodes)))
        return fail("Detour could not make the query");

    // Bounds of the polygon corners (voxel coordinates from the mesh's origin).
    glm::vec3 lo(FLT_MAX), hi(-FLT_MAX);
    const glm::vec3 origin(polys->bmin[0], polys->bmin[1], polys->bmin[2]),
        cell(polys->cs, polys->ch, polys->cs);
    for (int i = 0; i < polys->nverts; ++i) {
        const unsigned short* v = &polys->verts[i * 3];
        // With origin 0, cellSize 0.3 and cellHeight 0.2, the stored vertex (10, 3, 4) lies at (3,
        // 0.6, 1.2).
        const glm::vec3 corner = origin + glm::vec3(v[0], v[1], v[2]) * cell;
        lo = glm::min(lo, corner);
        hi = glm::max(hi, corner);
    }
    // No step below can fail the build, so mesh, query, count and bounds change together.
    navMesh_ = std::move(mesh);
    query_ = std::move(query);
    polygonCount_ = polys->npolys;
    boundsMin_ = lo;
    boundsMax_ = hi;
    Log::Info("NavMeshSurface '{}': {} polygons, bounds ({:.2f}, {:.2f}, {:.2f}) to ({:.2f}, {:.2f}, {:.2f})",
              name, polygonCount_, lo.x, lo.y, lo.z, hi.x, hi.y, hi.z);
    return true;
}

bool NavMeshSurface::SamplePosition(glm::vec3 sourcePosition, NavMeshHit& hit, float maxDistance,
                                    int areaMask) const {
    hit = NavMeshHit{};
    if (!query_) return false;
    const dtQueryFilter filter = MakeFilter(areaMask);
    // The caller's maxDistance applies here, not EndpointSearchDistance as in the other queries.
    // It is a straight-line distance, so a difference in height counts too.
    const NearestResult nearest = FindNearest(*query_, filter, sourcePosition, maxDistance);
    if (!nearest.ref) return false;
    hit.position = nearest.point;
    hit.distance = nearest.distance;
    hit.mask = AreaBit(*navMesh_, nearest.ref);
    hit.hit = true;
    return true;
}

bool NavMeshSurface::CalculatePath(glm::vec3 sourcePosition, glm::vec3 targetPosition, NavMeshPath& path,
                                   int areaMask) const {
    // Cleared before any early return, so a failed call does not leave the corners of an earlier
    // path.
    path.ClearCorners();
    if (!query_) return false;
    const dtQueryFilter filter = MakeFilter(areaMask);
    const NearestResult start = FindNearest(*query_, filter, sourcePosition, NavMesh::EndpointSearchDistance);
    const NearestResult end = FindNearest(*query_, filter, targetPosition, NavMesh::EndpointSearchDistance);
    if (!start.ref || !end.ref) return false;

    dtPolyRef corridor[kMaxPathPolys];
    int corridorSize = 0;
    // Gives the polygons to cross, not points; findStraightPath turns them into corners below.
    const dtStatus found = query_->findPath(start.ref, end.ref, Ptr(start.point), Ptr(end.point), &filter,
                                            corridor, &corridorSize, kMaxPathPolys);
    if (dtStatusFailed(found) || corridorSize == 0) return false;
    // Detour can succeed without arriving, for example when the target is on a separate island. A
    // corridor cut at kMaxPathPolys carries another status flag, so its last polygon is compared
    // as well.
    const bool partial = dtStatusDetail(found, DT_PARTIAL_RESULT) || corridor[corridorSize - 1] != end.ref;
    glm::vec3 goal = end.point;
    if (partial) {
        // The corridor stops short: aim at its last polygon's point nearest to the target.
        bool over = false;
        if (dtStatusFailed(
                query_->closestPointOnPoly(corridor[corridorSize - 1], Ptr(end.point), &goal.x, &over)))
            return false;
    }

    float points[kMaxCorners * 3];
    int pointCount = 0;
    // Pulls a line taut through the corridor, which leaves the start, the turning points and the
    // goal. The two null arguments decline the flags and polygon references per corner.
    if (dtStatusFailed(query_->findStraightPath(Ptr(start.point), Ptr(goal), corridor, corridorSize, points,
                                                nullptr, nullptr, &pointCount, kMaxCorners)) ||
        pointCount == 0)
        return false;
    path.corners.reserve(static_cast<size_t>(pointCount));
    for (int i = 0; i < pointCount; ++i)
        path.corners.emplace_back(points[i * 3], points[i * 3 + 1], points[i * 3 + 2]);
    path.status = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
    // A partial path counts as success too; callers that must arrive have to check the status.
    return true;
}

bool NavMeshSurface::Raycast(glm::vec3 sourcePosition, glm::vec3 targetPosition, NavMeshHit& hit,
                             int areaMask) const {
    hit = NavMeshHit{};
    const dtQueryFilter filter = MakeFilter(areaMask);
    const NearestResult start =
        query_ ? FindNearest(*query_, filter, sourcePosition, NavMesh::EndpointSearchDistance)
               : NearestResult{};
    // True means blocked, so a missing mesh or a start too far from it reads as a wall at the
    // source position.
    if (!start.ref) {
        hit.position = sourcePosition;
        hit.distance = 0;
        hit.hit = true;
        return true;
    }
    // A NaN or infinite target shrinks the ray to its start point before Detour sees it.
    if (!IsFinite(targetPosition)) targetPosition = start.point;

    dtPolyRef visited[kMaxRayPolys];
    dtRaycastHit ray{};
    ray.path = visited;
    ray.maxPath = kMaxRayPolys;
    if (dtStatusFailed(
            query_->raycast(start.ref, Ptr(start.point), Ptr(targetPosition), &filter, 0, &ray, 0)) ||
        ray.pathCount == 0) {
        hit.position = start.point;
        hit.distance = 0;
        hit.hit = true;
        return true;
    }
    const bool blocked = ray.t < 1.0f;  // FLT_MAX when the target was reached
    // ray.t is the fraction of the way covered: from x = 0 to x = 10, a t of 0.4 stops at x = 4.
    glm::vec3 stop = blocked ? start.point + (targetPosition - start.point) * ray.t : targetPosition;
    // The walk is in plan view; take the height of the polygon it ended on.
    float height = stop.y;
    // If the height lookup fails, the height interpolated along the ray stays.
    if (dtStatusSucceed(query_->getPolyHeight(visited[ray.pathCount - 1], Ptr(stop), &height)))
        stop.y = height;
    hit.position = stop;
    hit.distance = glm::distance(start.point, stop);
    hit.mask = AreaBit(*navMesh_, visited[ray.pathCount - 1]);
    if (blocked) hit.normal = {ray.hitNormal[0], ray.hitNormal[1], ray.hitNormal[2]};
    hit.hit = blocked;
    return blocked;
}

bool NavMeshSurface::FindClosestEdge(glm::vec3 sourcePosition, NavMeshHit& hit, int areaMask) const {
    hit = NavMeshHit{};
    if (!query_) return false;
    const dtQueryFilter filter = MakeFilter(areaMask);
    const NearestResult start = FindNearest(*query_, filter, sourcePosition, NavMesh::EndpointSearchDistance);
    if (!start.ref) return false;
    // Any edge lies within the mesh's bounds.
    const float searchRadius = glm::distance(boundsMin_, boundsMax_) + 1.0f;
    float distance = 0;
    glm::vec3 position(0.0f), normal(0.0f);
    // Measured in plan view from the snapped start point, not from sourcePosition, so hit.distance
    // leaves out the gap between the two.
    if (dtStatusFailed(query_->findDistanceToWall(start.ref, Ptr(start.point), searchRadius, &filter,
                                                  &distance, &position.x, &normal.x)))
        return false;
    hit.position = position;
    hit.normal = normal;
    hit.distance = distance;
    // The area of the polygon the search began on, which need not be the one the edge belongs to.
    hit.mask = AreaBit(*navMesh_, start.ref);
    hit.hit = true;
    return true;
}

// ---- NavMesh -------------------------------------------------------------------------------------

NavMeshSurface* NavMesh::ActiveSurface() {
    Engine* engine = Engine::TryCurrent();
    if (!engine || !engine->GetActiveScene()) return nullptr;
    const auto* registry = engine->FindService<NavMeshSurfaces>();
    if (!registry) return nullptr;
    const Scene* scene = engine->GetActiveScene();
    // The list spans the engine's scenes, hence the scene comparison. Disabled surfaces keep their
    // place and are passed over.
    for (const Ref<NavMeshSurface>& ref : registry->surfaces)
        if (NavMeshSurface* s = ref.Get(); s && &s->GetScene() == scene && s->IsActiveAndEnabled()) return s;
    return nullptr;
}

bool NavMesh::SamplePosition(glm::vec3 sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask) {
    // Reset here as well, because without a surface the member function that would do it is not
    // called.
    hit = NavMeshHit{};
    const NavMeshSurface* surface = ActiveSurface();
    return surface && surface->SamplePosition(sourcePosition, hit, maxDistance, areaMask);
}

bool NavMesh::CalculatePath(glm::vec3 sourcePosition, glm::vec3 targetPosition, NavMeshPath& path,
                            int areaMask) {
    path.ClearCorners();
    const NavMeshSurface* surface = ActiveSurface();
    return surface && surface->CalculatePath(sourcePosition, targetPosition, path, areaMask);
}

bool NavMesh::Raycast(glm::vec3 sourcePosition, glm::vec3 targetPosition, NavMeshHit& hit, int areaMask) {
    hit = NavMeshHit{};
    if (const NavMeshSurface* surface = ActiveSurface())
        return surface->Raycast(sourcePosition, targetPosition, hit, areaMask);
    // Without a surface the answer matches that of a surface with no mesh: blocked at the source.
    hit.position = sourcePosition;
    hit.distance = 0;
    hit.hit = true;
    return true;
}

bool NavMesh::FindClosestEdge(glm::vec3 sourcePosition, NavMeshHit& hit, int areaMask) {
    hit = NavMeshHit{};
    const NavMeshSurface* surface = ActiveSurface();
    return surface && surface->FindClosestEdge(sourcePosition, hit, areaMask);
}

}  // namespace engine
