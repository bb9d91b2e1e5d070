#pragma once
// ReverbZone: a box of space (an area of the level) with its room's reverb. While the listener
// is inside it, positional sounds ring with its preset; moving into another zone crossfades the
// reverb over kReverbFadeSeconds. Where zones overlap the smallest wins (a closet in a hall);
// outside every zone there is no reverb. Scene fields: `preset` (none, cell, small_room,
// corridor, lab_room, cold_store, hall, arena) and `size` (metres, the box around the object's
// position, not turned with it).

#include "platform/audio/reverb_preset.h"
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace engine {

template <class T>
class ClassBuilder;
class AudioSystem;

class ReverbZone : public Component {
public:
    ReverbRoom preset() const { return m_preset; }
    void setPreset(ReverbRoom preset) { m_preset = preset; }
    Vec3 size() const { return m_size; }
    void setSize(Vec3 size) { m_size = size; }
    bool contains(Vec3 point) const;
    float volume() const { return m_size.x * m_size.y * m_size.z; }

    static void describe(ClassBuilder<ReverbZone>& c);
    void onEnable() override;
    void onDisable() override;

private:
    ReverbRoom m_preset = ReverbRoom::None;
    Vec3 m_size{10, 4, 10};
    AudioSystem* m_system = nullptr;
};

} // namespace engine
