/*
 * Keeps the live voices in start order beside a capped log of events. start() hands out the id by
 * which later calls find a voice, and an id no longer in the list is ignored. advance() moves the
 * play positions and ends voices that run out, so without it a voice lasts until it is stopped.
 * Voice calls are passed on to the mirror under the mirror's own id, kept in each voice.
 */
#include "platform/audio/recording_backend.h"

#include <algorithm>
#include <cmath>

namespace engine {

const char* toString(AudioEvent::Kind kind) {
    switch (kind) {
    case AudioEvent::Kind::Played: return "played";
    case AudioEvent::Kind::Stopped: return "stopped";
    case AudioEvent::Kind::Ended: return "ended";
    case AudioEvent::Kind::Paused: return "paused";
    case AudioEvent::Kind::Resumed: return "resumed";
    case AudioEvent::Kind::Volume: return "volume";
    }
    return "?";
}

RecordingBackend::RecordingBackend(std::function<double()> clock, bool record)
    : m_clock(std::move(clock)), m_record(record) {}

void RecordingBackend::record(AudioEvent::Kind kind, const VoiceState& voice) {
    if (!m_record) return;
    if (m_events.size() >= kMaxEvents) m_events.pop_front();
    // Clip name and source go in as strings, so an event still reads correctly once its voice is
    // gone. Without a clock the time is 0.
    m_events.push_back({kind, m_clock ? m_clock() : 0.0, voice.id, voice.clip ? voice.clip->name : std::string(),
                        voice.source, voice.owner, voice.oneShot, voice.loop, voice.mix.volume});
}

// The pointer leads into m_voices, so a later start or erase can invalidate it.
VoiceState* RecordingBackend::find(VoiceId id) {
    auto it = std::find_if(m_voices.begin(), m_voices.end(), [id](const VoiceState& v) { return v.id == id; });
    return it == m_voices.end() ? nullptr : &*it;
}

const VoiceState* RecordingBackend::voice(VoiceId id) const {
    return const_cast<RecordingBackend*>(this)->find(id);
}

VoiceId RecordingBackend::start(const VoiceStart& start) {
    // Id 0 means nothing was started: no voice, no event, no mirror call. advance() relies on this
    // check when it uses the clip unguarded.
    if (!start.clip || start.clip->samples.empty()) return 0;
    VoiceState v;
    v.id = m_next++;
    // A counter that comes round to 0 skips to 1, as 0 means a refused start.
    if (m_next == 0) m_next = 1;
    v.clip = start.clip;
    v.source = start.source;
    v.owner = start.owner;
    v.oneShot = start.oneShot;
    v.loop = start.loop;
    v.pitch = start.pitch;
    v.mix = start.mix;
    if (m_mirror) v.mirrored = m_mirror->start(start);
    record(AudioEvent::Kind::Played, v);
    if (v.mix.paused) record(AudioEvent::Kind::Paused, v);
    m_voices.push_back(std::move(v));
    return m_voices.back().id;
}

void RecordingBackend::update(VoiceId id, const VoiceMix& mix) {
    VoiceState* v = find(id);
    if (!v) return;
    // Both comparisons need the old mix, so they come before it is overwritten.
    const bool volumeChanged = std::fabs(v->mix.volume - mix.volume) > 1e-6f;
    const bool pauseChanged = v->mix.paused != mix.paused;
    v->mix = mix;
    if (m_mirror && v->mirrored) m_mirror->update(v->mirrored, mix);
    if (volumeChanged) record(AudioEvent::Kind::Volume, *v);
    if (pauseChanged) record(mix.paused ? AudioEvent::Kind::Paused : AudioEvent::Kind::Resumed, *v);
}

void RecordingBackend::setLooping(VoiceId id, bool loop) {
    if (VoiceState* v = find(id)) {
        v->loop = loop;
        if (m_mirror && v->mirrored) m_mirror->setLooping(v->mirrored, loop);
    }
}

void RecordingBackend::stop(VoiceId id) { end(id, 0); }

void RecordingBackend::release(VoiceId id, float seconds) { end(id, seconds); }

// Recorded as a stop either way; only the mirror hears the fade.
void RecordingBackend::end(VoiceId id, float releaseSeconds) {
    auto it = std::find_if(m_voices.begin(), m_voices.end(), [id](const VoiceState& v) { return v.id == id; });
    if (it == m_voices.end()) return;
    // Must come before the erase, as the event is read from the voice itself.
    record(AudioEvent::Kind::Stopped, *it);
    if (m_mirror && it->mirrored) {
        if (releaseSeconds > 0) m_mirror->release(it->mirrored, releaseSeconds);
        else m_mirror->stop(it->mirrored);
    }
    m_voices.erase(it);
}

bool RecordingBackend::isAlive(VoiceId id) const { return voice(id) != nullptr; }

void RecordingBackend::advance(float seconds) {
    // The mirror is advanced even by a zero step, which the voices here ignore.
    if (m_mirror && !m_suspended) m_mirror->advance(seconds);
    if (m_suspended || seconds <= 0) return;
    for (auto it = m_voices.begin(); it != m_voices.end();) {
        if (!it->mix.paused) {
            it->played += seconds;
            const double length = it->clip->length();
            if (it->played >= length) {
                if (it->loop && length > 0) {
                    // Keeps the overshoot: a 2 s loop at 1.9 s advanced by 0.5 s reaches 2.4 s and
                    // goes on from 0.4 s. A zero length would make fmod give NaN, hence the check
                    // above.
                    it->played = std::fmod(it->played, length);
                } else {
                    record(AudioEvent::Kind::Ended, *it);
                    // The mirror's copy is cut too, so it can't outlast the voice that holds its
                    // id.
                    if (m_mirror && it->mirrored) m_mirror->stop(it->mirrored);
                    it = m_voices.erase(it);
                    continue;
                }
            }
        }
        ++it;
    }
}

void RecordingBackend::setRoom(const ReverbPreset* from, const ReverbPreset* to, float blend) {
    m_room = {from, to, blend};
    if (m_mirror) m_mirror->setRoom(from, to, blend);
}

std::vector<AudioEvent> RecordingBackend::events(AudioEvent::Kind kind) const {
    std::vector<AudioEvent> out;
    for (const auto& e : m_events)
        if (e.kind == kind) out.push_back(e);
    return out;
}

} // namespace engine
