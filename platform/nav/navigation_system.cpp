#include "platform/nav/navigation_system.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/nav_mesh_obstacle.h"

namespace engine {

namespace {

constexpr int kFirstCapacity = 64;
constexpr float kMaxAgentRadius = 1.0f;  // metres; sizes the crowd's neighbour grid only
constexpr float kSameTarget = 0.05f;      // metres: a destination this close is not a new one
constexpr float kSlideTarget = 1.0f;      // metres: a target this close slides along the path
constexpr double kReplanInterval = 0.25;  // seconds between full path requests of one agent
constexpr float kMovedByHand = 1e-3f;     // metres between write-back and the next frame
constexpr Vec3 kPlacementReach{1.0f, 2.0f, 1.0f}; // metres around an agent's feet
// Destinations off the mesh need a wide search: a few a frame in all, and one an agent each
// replan interval; the others wait for a later frame.
constexpr int kWideSearchesPerFrame = 4;

float horizontalLength(Vec3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// Turns by at most maxDegrees: 90 degrees apart with a limit of 9 gives a slerp fraction of 0.1.
// The absolute dot treats q and -q as the same rotation, and the cap at 1 keeps rounding from
// taking acos out of its domain.
Quat rotateTowards(Quat from, Quat to, float maxDegrees) {
    const float d = std::min(1.0f, std::abs(glm::dot(from, to)));
    const float angle = glm::degrees(2.0f * std::acos(d));
    if (angle <= maxDegrees || angle < 1e-4f) return to;
    return slerpClamped(from, to, maxDegrees / angle);
}

} // namespace

// An agent's motion while the crowd is rebuilt with more room.
struct NavigationSystem::Saved {
    NavMeshAgent* agent;
    Vec3 velocity;
};

NavigationSystem::NavigationSystem() = default;

// Agents can outlive the service, so those still listed lose their link and index before the crowd
// goes. dtFreeCrowd accepts null, as when no mesh was ever set.
NavigationSystem::~NavigationSystem() {
    for (NavMeshAgent* agent : m_agents) {
        agent->m_system = nullptr;
        agent->m_crowdIndex = -1;
    }
    dtFreeCrowd(m_crowd);
}

NavigationSystem* NavigationSystem::of(World& world) { return world.system<NavigationSystem>(); }

int NavigationSystem::agentsOnMesh() const {
    // Counts filled slots and not m_agents, which also lists agents that found no mesh under them.
    return int(std::count_if(m_slots.begin(), m_slots.end(), [](NavMeshAgent* a) { return a != nullptr; }));
}

void NavigationSystem::setNavMesh(const void* owner, std::shared_ptr<NavMesh> mesh) {
    if (!mesh) return removeNavMesh(owner);
    // Dropping the owner's old entry first keeps one entry per owner and moves a renewed mesh to
    // the back, the place of the mesh in use.
    std::erase_if(m_surfaces, [&](const auto& s) { return s.first == owner; });
    if (!m_surfaces.empty())
        log::warning("navigation: a second navigation mesh replaces the first while it lasts; agents move to it");
    m_surfaces.emplace_back(owner, std::move(mesh));
    use(m_surfaces.back().first, m_surfaces.back().second);
}

void NavigationSystem::removeNavMesh(const void* owner) {
    // Must be read before the erase, which removes the entry it compares. With A then B handed in,
    // removing A leaves the crowd on B undisturbed, while removing B brings A back.
    const bool current = !m_surfaces.empty() && m_surfaces.back().first == owner;
    std::erase_if(m_surfaces, [&](const auto& s) { return s.first == owner; });
    if (!current) return;
    if (m_surfaces.empty())
        use(nullptr, nullptr);
    else
        use(m_surfaces.back().first, m_surfaces.back().second);
}

// Swaps the mesh, or clears it with null. Agents leave the old crowd while it still exists, and
// the crowd is freed before the mesh its queries refer to is released. Nobody is placed here: the
// new serial makes the next animate try each enabled agent again.
void NavigationSystem::use(const void* owner, std::shared_ptr<NavMesh> mesh) {
    for (NavMeshAgent* agent : m_agents) unplace(*agent);
    dtFreeCrowd(m_crowd);
    m_crowd = nullptr;
    m_slots.clear();
    m_mesh = std::move(mesh);
    m_owner = owner;
    ++m_meshSerial;
    // Leaves room to spare: 20 agents get the minimum of 64 slots, 40 agents get 80.
    if (m_mesh) makeCrowd(std::max(kFirstCapacity, int(m_agents.size()) * 2));
    for (NavMeshAgent* agent : m_agents) {
        agent->m_triedMesh = 0;
        agent->m_reportedOffMesh = false;
    }
}

// Needs m_mesh set and the previous crowd already freed, since m_crowd is overwritten. Clearing
// m_slots here means that agents with an old index must have been unplaced or reset by the caller.
void NavigationSystem::makeCrowd(int capacity) {
    m_crowd = dtAllocCrowd();
    m_capacity = capacity;
    m_crowd->init(capacity, kMaxAgentRadius, &m_mesh->detour());
    // Fewer velocity samples than Detour's default (7 x 2 rings x 5 levels): 5 x 2 x 2 still
    // steers a pack round each other, at a third of the cost.
    dtObstacleAvoidanceParams avoidance = *m_crowd->getObstacleAvoidanceParams(0);
    avoidance.adaptiveDivs = 5;
    avoidance.adaptiveRings = 2;
    avoidance.adaptiveDepth = 2;
    m_crowd->setObstacleAvoidanceParams(0, &avoidance);
    // A new crowd starts with a fresh filter, so the exclusion is set again each time. Filter 0
    // and avoidance set 0 are the ones place assigns to agents.
    m_crowd->getEditableFilter(0)->setExcludeFlags(kBlockedFlag);
    m_slots.assign(std::size_t(capacity), nullptr);
}

// Doubles the crowd, say from 64 to 128 slots, by building a new one and placing the agents again.
// Detour fixes the capacity at init and starts added agents at rest, so velocities are carried
// over by hand. The agent whose placing caused this has no index yet and is added by place
// afterwards. False means that some agent lost its place.
bool NavigationSystem::growCrowd() {
    std::vector<Saved> saved;
    for (NavMeshAgent* agent : m_agents)
        if (agent->m_crowdIndex >= 0) {
            const dtCrowdAgent* a = m_crowd->getAgent(agent->m_crowdIndex);
            saved.push_back({agent, Vec3(a->vel[0], a->vel[1], a->vel[2])});
            // The index belongs to the crowd about to be freed; if placing fails below, -1 marks
            // the agent as unplaced.
            agent->m_crowdIndex = -1;
        }
    dtFreeCrowd(m_crowd);
    makeCrowd(m_capacity * 2);
    bool ok = true;
    for (const Saved& s : saved) {
        // place stands left of && so that one failure does not skip the agents after it.
        ok = place(*s.agent) && ok;
        if (s.agent->m_crowdIndex >= 0) {
            dtCrowdAgent* a = m_crowd->getEditableAgent(s.agent->m_crowdIndex);
            dtVcopy(a->vel, &s.velocity.x);
        }
    }
    return ok;
}

// Only lists the agent; the next animate places it. Listing twice is harmless, and resetting
// m_triedMesh and the report flag gives a re-enabled agent a new attempt and a new log line.
void NavigationSystem::addAgent(NavMeshAgent& agent) {
    if (std::find(m_agents.begin(), m_agents.end(), &agent) == m_agents.end()) m_agents.push_back(&agent);
    agent.m_triedMesh = 0;
    agent.m_reportedOffMesh = false;
    agent.m_destinationDirty = agent.m_hasDestination;
}

void NavigationSystem::removeAgent(NavMeshAgent& agent) {
    unplace(agent);
    std::erase(m_agents, &agent);
}

void NavigationSystem::unplace(NavMeshAgent& agent) {
    // Also reached for agents that were never placed, so callers need not check first.
    if (agent.m_crowdIndex < 0 || !m_crowd) {
        agent.m_crowdIndex = -1;
        return;
    }
    m_crowd->removeAgent(agent.m_crowdIndex);
    // Emptying the slot stops animate from writing crowd results to this agent; the index is
    // needed here, so it is reset afterwards.
    m_slots[std::size_t(agent.m_crowdIndex)] = nullptr;
    agent.m_crowdIndex = -1;
    agent.m_velocity = Vec3(0);
}

void NavigationSystem::reportOffMesh(NavMeshAgent& agent, const char* why) {
    // One line per failure: the flag stays up through later attempts until the agent is placed, is
    // added again or the mesh changes.
    if (agent.m_reportedOffMesh) return;
    agent.m_reportedOffMesh = true;
    const Vec3 p = agent.transform().position();
    log::error(agent.gameObject().path(), ": NavMeshAgent: ", why, " at (", p.x, ", ", p.y, ", ", p.z,
               "); it stays where it is");
}

// Puts an unplaced agent into the crowd at the nearest mesh point and snaps its object there. The
// caller must unplace it first, or its old slot would stay taken.
bool NavigationSystem::place(NavMeshAgent& agent) {
    // Recorded before anything can fail, so animate does not repeat a hopeless attempt each frame
    // but waits for another mesh or for the object to move.
    agent.m_triedMesh = m_meshSerial;
    agent.m_triedPosition = agent.transform().position();
    if (!m_mesh) {
        reportOffMesh(agent, "there is no navigation mesh in this world");
        return false;
    }
    const Vec3 feet = agent.transform().position() - Vec3(0, agent.m_baseOffset, 0);
    // Large agents search further: radius 0.6 and height 2.5 reach 1.2, 2.5 and 1.2 metres, while
    // radius 0.4 and height 1.8 stay at the minimum of 1, 2 and 1.
    const Vec3 reach = glm::max(kPlacementReach, Vec3(agent.m_radius * 2, agent.m_height, agent.m_radius * 2));
    std::optional<NavPoint> at = m_mesh->nearest(feet, reach);
    if (!at) {
        reportOffMesh(agent, "no navigation mesh under it");
        return false;
    }
    dtCrowdAgentParams params{};
    params.radius = agent.m_radius;
    params.height = agent.m_height;
    params.maxAcceleration = agent.m_acceleration;
    params.maxSpeed = agent.m_speed;
    // The ranges grow with the agent but have a floor: radius 0.4 gives 3.2 and 12 metres, radius
    // 0.2 gives the floors of 2 and 10.
    params.collisionQueryRange = std::max(agent.m_radius * 8.0f, 2.0f);
    params.pathOptimizationRange = std::max(agent.m_radius * 30.0f, 10.0f);
    params.separationWeight = 2.0f;
    params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                         DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    params.obstacleAvoidanceType = 0;
    params.queryFilterType = 0;
    params.userData = &agent;
    int index = m_crowd->addAgent(&at->position.x, &params);
    // A negative index means the crowd is full. Growing replaces m_crowd, so pointers to its
    // agents taken earlier no longer hold; the point found on the mesh still does.
    if (index < 0) {
        if (!growCrowd()) return false;
        index = m_crowd->addAgent(&at->position.x, &params);
        if (index < 0) return false;
    }
    agent.m_crowdIndex = index;
    m_slots[std::size_t(index)] = &agent;
    agent.m_reportedOffMesh = false;
    agent.m_arrived = false;
    // The new slot has no target, so an existing destination is asked for again. The -1 below
    // means no request yet, which lets it through without the replan wait.
    agent.m_destinationDirty = agent.m_hasDestination;
    agent.m_requestedAt = -1;
    // Stand on the mesh from the first frame.
    agent.transform().setPosition(at->position + Vec3(0, agent.m_baseOffset, 0));
    // Read back from the transform and not computed, because animate compares it with the
    // transform's own value and rounding must not look like a move by hand.
    agent.m_writtenPosition = agent.transform().position();
    return true;
}

void NavigationSystem::pushParameters(NavMeshAgent& agent) {
    if (agent.m_crowdIndex < 0 || !m_crowd) return;
    dtCrowdAgent* a = m_crowd->getEditableAgent(agent.m_crowdIndex);
    // Starting from the current parameters keeps the flags, ranges and user data that place set.
    dtCrowdAgentParams params = a->params;
    params.radius = agent.m_radius;
    params.height = agent.m_height;
    params.maxAcceleration = agent.m_acceleration;
    params.maxSpeed = agent.m_speed;
    m_crowd->updateAgentParameters(agent.m_crowdIndex, &params);
    // A lower speed limit holds at once: speed 0 stands the agent still this frame.
    const float v = dtVlen(a->vel);
    if (v > agent.m_speed) {
        // With a limit of 2 and a velocity of 4 the scale is 0.5; all three velocities shrink
        // alike and keep their direction.
        const float scale = v > 0 ? agent.m_speed / v : 0.0f;
        dtVscale(a->vel, a->vel, scale);
        dtVscale(a->nvel, a->nvel, scale);
        dtVscale(a->dvel, a->dvel, scale);
    }
}

void NavigationSystem::applyDestination(NavMeshAgent& agent) {
    agent.m_destinationDirty = false;
    const int index = agent.m_crowdIndex;
    if (!agent.m_hasDestination) {
        m_crowd->resetMoveTarget(index);
        agent.m_arrived = false;
        return;
    }
    std::optional<NavPoint> target = m_mesh->nearest(agent.m_destination);
    if (!target) {
        const bool known = agent.m_searchedMesh == m_meshSerial &&
                           glm::distance(agent.m_searchedFor, agent.m_destination) < kSameTarget;
        if (known) {
            target = agent.m_searchFound;
        } else if (m_wideSearchesLeft <= 0 ||
                   (agent.m_searchedAt >= 0 && m_clock - agent.m_searchedAt < kReplanInterval)) {
            agent.m_destinationDirty = true; // the agent keeps its course until its turn
            return;
        } else {
            --m_wideSearchesLeft;
            target = m_mesh->nearestAnywhere(agent.m_destination);
            agent.m_searchedMesh = m_meshSerial;
            agent.m_searchedFor = agent.m_destination;
            agent.m_searchedAt = m_clock;
            agent.m_searchFound = target;
        }
    }
    if (!target) {
        m_crowd->resetMoveTarget(index);
        return;
    }
    dtCrowdAgent* a = m_crowd->getEditableAgent(index);
    const bool valid = a->targetState == DT_CROWDAGENT_TARGET_VALID;
    const bool pending = a->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
                         a->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
                         a->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
    const float moved = glm::distance(target->position, agent.m_requested);
    if (moved < kSameTarget && (valid || pending || agent.m_arrived)) return;

    // A chased target moves a little every frame: slide the end of the path after it instead
    // of searching again, and search again only now and then.
    if (valid && !a->partial && !agent.m_arrived && moved < kSlideTarget) {
        if (a->corridor.moveTargetPosition(&target->position.x, &m_mesh->query(), m_crowd->getFilter(0))) {
            dtVcopy(a->targetPos, a->corridor.getTarget());
            a->targetRef = a->corridor.getLastPoly();
            agent.m_requested = target->position;
            return;
        }
    }
    if ((valid || pending) && agent.m_requestedAt >= 0 && m_clock - agent.m_requestedAt < kReplanInterval) {
        agent.m_destinationDirty = true; // asked again once the interval is over
        return;
    }
    m_crowd->requestMoveTarget(index, dtPolyRef(target->polygon), &target->position.x);
    agent.m_requested = target->position;
    agent.m_requestedAt = m_clock;
    agent.m_arrived = false;
}

void NavigationSystem::keepAway(NavMeshAgent& agent) {
    dtCrowdAgent* a = m_crowd->getEditableAgent(agent.m_crowdIndex);
    if (!a || a->state != DT_CROWDAGENT_STATE_WALKING) return;
    const Vec3 pos(a->npos[0], a->npos[1], a->npos[2]);
    const Vec2 away(pos.x - agent.m_keepAwayPoint.x, pos.z - agent.m_keepAwayPoint.z);
    const float distance = glm::length(away);
    if (!std::isfinite(distance) || distance >= agent.m_keepAwayMetres) return;
    // Right on the point there is no way out to read: back off along the object's own heading.
    Vec2 out = distance > 1e-4f ? away / distance : Vec2(0);
    if (distance <= 1e-4f) {
        const Vec3 back = -agent.transform().forward();
        out = glm::length(Vec2(back.x, back.z)) > 1e-4f ? glm::normalize(Vec2(back.x, back.z)) : Vec2(0, 1);
    }
    const Vec2 to = Vec2(agent.m_keepAwayPoint.x, agent.m_keepAwayPoint.z) + out * agent.m_keepAwayMetres;
    const float target[3] = {to.x, pos.y, to.y};
    // Along the mesh, as the crowd moves agents: a wall behind stops the slide.
    a->corridor.movePosition(target, &m_mesh->query(), m_crowd->getFilter(a->params.queryFilterType));
    dtVcopy(a->npos, a->corridor.getPos());
    // What was carrying it inward goes; the rest of the motion stays.
    const Vec2 vel(a->vel[0], a->vel[2]);
    const float inward = glm::dot(vel, -out);
    if (inward > 0) {
        a->vel[0] += out.x * inward;
        a->vel[2] += out.y * inward;
    }
}

void NavigationSystem::writeBack(NavMeshAgent& agent, float frameTime) {
    if (agent.m_keepAwayMetres > 0) keepAway(agent);
    const dtCrowdAgent* a = m_crowd->getAgent(agent.m_crowdIndex);
    const Vec3 pos(a->npos[0], a->npos[1], a->npos[2]);
    agent.m_velocity = Vec3(a->vel[0], a->vel[1], a->vel[2]);

    // Remaining distance along the corners, when the path's end is among them.
    float remaining = std::numeric_limits<float>::infinity();
    if (!agent.m_hasDestination || agent.m_arrived) {
        remaining = agent.m_hasDestination ? glm::distance(pos, agent.m_requested) : 0.0f;
    } else if (a->targetState == DT_CROWDAGENT_TARGET_VALID) {
        if (a->ncorners == 0) {
            remaining = glm::distance(pos, Vec3(a->targetPos[0], a->targetPos[1], a->targetPos[2]));
        } else if (a->cornerFlags[a->ncorners - 1] & DT_STRAIGHTPATH_END) {
            remaining = 0;
            Vec3 from = pos;
            for (int i = 0; i < a->ncorners; ++i) {
                const Vec3 c(a->cornerVerts[3 * i], a->cornerVerts[3 * i + 1], a->cornerVerts[3 * i + 2]);
                remaining += glm::distance(from, c);
                from = c;
            }
        }
    }
    agent.m_remaining = remaining;
    // Braking starts early enough to come to rest at the stopping distance.
    const float speed = glm::length(agent.m_velocity);
    const float braking = agent.m_acceleration > 0 ? speed * speed / (2 * agent.m_acceleration) : 0.0f;
    if (agent.m_hasDestination && !agent.m_arrived && agent.m_stoppingDistance > 0 &&
        remaining <= agent.m_stoppingDistance + braking && !a->partial) {
        m_crowd->resetMoveTarget(agent.m_crowdIndex);
        agent.m_arrived = true;
    }

    Transform& t = agent.transform();
    Quat rotation = t.rotation();
    if (agent.m_updateRotation && horizontalLength(agent.m_velocity) > 0.1f && frameTime > 0) {
        const Quat facing = lookRotation(Vec3(agent.m_velocity.x, 0, agent.m_velocity.z));
        rotation = rotateTowards(rotation, facing, agent.m_angularSpeed * frameTime);
    }
    t.setPositionAndRotation(pos + Vec3(0, agent.m_baseOffset, 0), rotation);
    agent.m_writtenPosition = t.position();
}

void NavigationSystem::addObstacle(NavMeshObstacle& obstacle) {
    if (std::find(m_obstacles.begin(), m_obstacles.end(), &obstacle) == m_obstacles.end())
        m_obstacles.push_back(&obstacle);
}

void NavigationSystem::removeObstacle(NavMeshObstacle& obstacle) {
    std::erase(m_obstacles, &obstacle);
    // Area numbers repeat from mesh to mesh, so the area is opened only on the mesh this obstacle
    // shut it on.
    if (m_mesh && obstacle.m_applied && obstacle.m_appliedOn == m_mesh.get())
        m_mesh->setAreaBlocked(obstacle.m_area, false);
    // Forgetting the state makes updateObstacles apply it afresh if the obstacle is enabled again.
    obstacle.m_applied = false;
    obstacle.m_appliedOn = nullptr;
}

void NavigationSystem::updateObstacles() {
    // A door a few centimetres open, or turned a few degrees, no longer closes the doorway.
    constexpr float kMovedMetres = 0.05f;
    constexpr float kTurnedCos = 0.999f; // about 5 degrees: |dot| of unit quaternions is cos(angle / 2)
    if (!m_mesh) return;
    for (NavMeshObstacle* o : m_obstacles) {
        // The area number has meaning only in the mesh it was built into; an obstacle that got no
        // area has no such mesh and is passed over too.
        if (o->m_builtInto != m_mesh.get()) continue;
        const Transform& t = o->transform();
        const bool inPlace = glm::distance(t.position(), o->m_builtPosition) < kMovedMetres &&
                             std::abs(glm::dot(t.rotation(), o->m_builtRotation)) > kTurnedCos;
        // Writes to the mesh on a change only, or the first time the obstacle meets this mesh,
        // when nothing has been applied to it yet.
        if (o->m_appliedOn == m_mesh.get() && o->m_applied == inPlace) continue;
        m_mesh->setAreaBlocked(o->m_area, inPlace);
        o->m_appliedOn = m_mesh.get();
        o->m_applied = inPlace;
    }
}

void NavigationSystem::animate(float frameTime) {
    m_clock += frameTime;
    m_wideSearchesLeft = kWideSearchesPerFrame;
    updateObstacles();
    // No game code runs in this loop, so the agent list stands still while it runs.
    for (NavMeshAgent* agent : m_agents) {
        if (!agent->isActiveAndEnabled()) continue;
        // Positions, not transform versions: turning the object (as a chaser does every frame)
        // must not count as moving it.
        const Vec3 position = agent->transform().position();
        if (agent->m_crowdIndex < 0) {
            if (agent->m_triedMesh != m_meshSerial || glm::distance(agent->m_triedPosition, position) > kMovedByHand)
                place(*agent);
        } else if (glm::distance(agent->m_writtenPosition, position) > kMovedByHand) {
            unplace(*agent); // moved by hand: the agent follows its object
            place(*agent);
        }
        if (agent->m_crowdIndex >= 0 && agent->m_destinationDirty) applyDestination(*agent);
    }
    if (!m_crowd) return;
    // Velocity sampling is for steering round other agents; an agent with none near it
    // (last frame) follows its corridor, which already keeps it off the walls and lets it
    // walk right up to a goal at the mesh's edge.
    for (NavMeshAgent* agent : m_slots) {
        if (!agent) continue;
        dtCrowdAgent* a = m_crowd->getEditableAgent(agent->m_crowdIndex);
        if (a->nneis > 0)
            a->params.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
        else
            a->params.updateFlags &= ~DT_CROWD_OBSTACLE_AVOIDANCE;
    }
    if (frameTime > 0) m_crowd->update(frameTime, nullptr);
    for (NavMeshAgent* agent : m_slots)
        if (agent) writeBack(*agent, frameTime);
}

} // namespace engine

#include <chrono>

#include "platform/nav/nav_mesh_surface.h"
#include "platform/physics/static_geometry.h"
#include "platform/scene/scene_manager.h"

namespace engine {

namespace {

// Each obstacle's box joins the geometry as an area of its own; the obstacle learns its area
// and the pose the mesh was built with.
std::vector<NavMeshObstacle*> gatherObstacles(BuiltScene& scene, const NavMeshSettings& settings,
                                              NavGeometry& geometry) {
    std::vector<NavMeshObstacle*> obstacles;
    for (const auto& object : scene.objects)
        for (NavMeshObstacle* o : object->getComponents<NavMeshObstacle>()) {
            if (obstacles.size() == std::size_t(kMaxObstacles)) {
                // A surplus obstacle gets neither area nor mesh, so updateObstacles ignores it;
                // the loop goes on to name each further one.
                log::warning(o->gameObject().path(), ": NavMeshObstacle: the mesh already holds ",
                             kMaxObstacles, " obstacles; this one closes nothing");
                continue;
            }
            const Transform& t = o->transform();
            const Mat4& m = t.localToWorld();
            std::array<Vec3, 3> halfAxes;
            // Column a of the matrix is the local axis in world space with its scale: size 2 at
            // scale 3 gives a half axis 3 metres long.
            for (int a = 0; a < 3; ++a) halfAxes[std::size_t(a)] = Vec3(m[a]) * (o->size[a] * 0.5f);
            o->noteArea(geometry.addObstacle(t.transformPoint(o->center), halfAxes, settings.agentRadius));
            obstacles.push_back(o);
        }
    return obstacles;
}

} // namespace

// Runs on the loading thread over objects not yet in a world. The first surface found supplies the
// settings and receives the mesh; a scene without one is left as it is.
void buildSceneNavMesh(BuiltScene& scene) {
    NavMeshSurface* surface = nullptr;
    for (const auto& object : scene.objects)
        for (NavMeshSurface* s : object->getComponents<NavMeshSurface>()) {
            if (!surface)
                surface = s;
            else
                log::warning(s->gameObject().path(), ": NavMeshSurface: the scene already has one on \"",
                             surface->gameObject().path(), "\"; this one builds nothing");
        }
    if (!surface) return;
    const auto started = std::chrono::steady_clock::now();
    NavGeometry geometry;
    if (surface->collect() == NavMeshSurface::Collect::Children) {
        appendStaticGeometry(surface->gameObject(), geometry.vertices, geometry.triangles);
    } else {
        for (const auto& object : scene.objects)
            if (!object->transform().parent()) appendStaticGeometry(*object, geometry.vertices, geometry.triangles);
    }
    // Must come before the build, because the boxes are part of its input. Obstacles come from the
    // whole scene even when the surface collects its children only.
    const std::vector<NavMeshObstacle*> obstacles = gatherObstacles(scene, surface->settings(), geometry);
    NavMeshBuildResult built = buildNavMesh(geometry, surface->settings());
    if (!built.mesh) {
        log::error(surface->gameObject().path(), ": NavMeshSurface: no navigation mesh: ", built.error);
        return;
    }
    // Done only after a successful build; the pointer serves to recognise the mesh, while
    // ownership goes to the surface.
    for (NavMeshObstacle* o : obstacles) o->noteMesh(built.mesh.get());
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    log::debug(surface->gameObject().path(), ": navigation mesh of ", built.mesh->polygonCount(), " polygons from ",
               geometry.triangles.size() / 3, " triangles in ", ms, " ms");
    // Last, since the move empties built.mesh, which the lines above still read. The surface
    // stores the mesh and hands it over when enabled.
    surface->setMesh(std::move(built.mesh));
}

void installNavigation(World& world, SceneManager& scenes) {
    // Gives the world the service that NavigationSystem::of looks up; surfaces and obstacles find
    // it there when they are enabled.
    world.addSystem<NavigationSystem>();
    // No mesh is a log line, not a failed load: the level still plays, its agents stand.
    scenes.addBuildStep([](BuiltScene& scene, std::vector<LoadError>&) { buildSceneNavMesh(scene); });
}

} // namespace engine
