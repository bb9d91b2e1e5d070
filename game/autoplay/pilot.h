#pragma once
// The bot's way of moving: walking along the navmesh with the thumb on the joystick and turning
// the view with a finger on the look area, as a player does, through the Hands. It reads where
// the body is from the world (body.h) and keeps the path it is following.

#include <vector>

#include "platform/core/math.h"

namespace engine {
class World;
} // namespace engine

namespace autoplay {

class Hands;

class Pilot {
public:
    Pilot(engine::World& world, Hands& hands) : m_world(world), m_hands(hands) {}

    // Walks towards `goal` along the navmesh, facing the way and with the eyes level; true
    // once within `distance` (flat metres).
    bool walkTowards(const engine::Vec3& goal, float distance);
    // Turns the view onto `target`; true once it has stayed within `degrees` each way for a few
    // frames (a drag turns the view a frame or two later).
    bool aim(const engine::Vec3& target, float degrees);
    // Forgets the path: a new goal, or the body was moved.
    void reset();

private:
    engine::World& m_world;
    Hands& m_hands;
    bool touched(const engine::Vec3& corner) const;

    std::vector<engine::Vec3> m_path;
    double m_pathTime = -1;
    // Corners the body has stood on since the goal was set. A plan made from just beyond one
    // starts with it again; going back would rock the body between the two for ever.
    std::vector<engine::Vec3> m_touchedCorners;
    int m_onTargetFrames = 0;
};

} // namespace autoplay
