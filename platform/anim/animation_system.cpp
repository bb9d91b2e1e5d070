/*
 * Runs the animators once a frame and checks, while a scene is built, that their controllers fit
 * the objects they sit on. Animators join and leave a list of plain pointers as they are enabled
 * and disabled, even in the middle of an update; leaving only empties a slot, and the gaps are
 * closed after the loop. The scene check walks the placed objects and then trial copies of the
 * templates their fields name. Both halves share one controller library.
 */
#include "platform/anim/animation_system.h"

#include <algorithm>
#include <set>

#include "platform/anim/animation_library.h"
#include "platform/anim/animator.h"
#include "platform/core/class_info.h"
#include "platform/core/game_object.h"
#include "platform/core/world.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/scene_manager.h"

namespace engine {

AnimationSystem::AnimationSystem(std::shared_ptr<AnimationLibrary> library) : m_library(std::move(library)) {}

AnimationSystem::~AnimationSystem() = default;

// An animator added during an update lands beyond the count animate took at its start, so it first
// moves in the next frame. The same goes for one that leaves and returns within a single update,
// since its old slot is null by then.
void AnimationSystem::add(Animator& animator) {
    if (std::find(m_animators.begin(), m_animators.end(), &animator) == m_animators.end())
        m_animators.push_back(&animator);
}

// The slot is emptied, not erased: erasing would shift the later animators down by one, and
// animate would pass over one of them.
void AnimationSystem::remove(Animator& animator) {
    auto it = std::find(m_animators.begin(), m_animators.end(), &animator);
    if (it == m_animators.end()) return;
    *it = nullptr;
    m_holes = true;
}

void AnimationSystem::animate(float frameTime) {
    // Events may enable, disable or make animators: index by position, skip the holes.
    const std::size_t count = m_animators.size();
    for (std::size_t i = 0; i < count && i < m_animators.size(); ++i) {
        Animator* a = m_animators[i];
        if (a && a->isActiveAndEnabled()) guardedCall(*a, "animate", [&] { a->update(frameTime); });
    }
    if (m_holes) {
        std::erase(m_animators, nullptr);
        m_holes = false;
    }
}

namespace {

// Why no component of `object` can take `event`, or "".
std::string eventProblem(const GameObject& object, const ClipEvent& event) {
    // A fitting component does not clear another's mismatch, because Animator::fire calls the
    // operation on every component that has it. When several mismatch, the last is named.
    std::string mismatch;
    bool any = false;
    for (const auto& c : object.components()) {
        const MethodInfo* m = c->classInfo() ? c->classInfo()->findMethod(event.operation) : nullptr;
        if (!m) continue;
        any = true;
        const bool fits = m->param == ParamKind::None || valueFits(event.argument, m->param);
        if (!fits)
            mismatch = c->className() + "." + event.operation + " takes " + paramKindName(m->param) +
                       ", the event gives " + paramKindName(paramKindOf(event.argument));
    }
    if (!any)
        return "calls \"" + event.operation + "\", which no component of " +
               (event.target.empty() ? std::string("this object") : "\"" + event.target + "\"") + " has";
    return mismatch;
}

} // namespace

void checkAnimators(const GameObject& object, std::vector<LoadError>& errors) {
    for (const Animator* animator : object.getComponents<Animator>()) {
        const AnimatorController* c = animator->controller();
        if (!c) continue;
        // Where the scene data named this controller; the event's own place goes in the message.
        const AnimatorControllerRef& where = animator->controllerRef();
        auto report = [&](std::string message) {
            errors.push_back({where.file, where.line, object.path(), {}, "Animator", "controller", std::move(message)});
        };
        // Several states may play one clip, so a set has its events checked once; clips that no
        // state plays are left out.
        std::set<int> clips;
        for (const AnimatorLayer& layer : c->layers)
            for (const AnimatorState& state : layer.states)
                if (state.clip >= 0) clips.insert(state.clip);
        for (int i : clips) {
            const AnimationClip& clip = c->clips[std::size_t(i)];
            for (const ClipEvent& e : clip.events) {
                const Transform* target = e.target.empty() ? &object.transform() : object.transform().find(e.target);
                const std::string problem =
                    target ? eventProblem(target->gameObject(), e)
                           : "calls \"" + e.operation + "\" on \"" + e.target + "\", which this object does not have";
                // The time is cut to five characters: 1.25 becomes "1.250000" and then "1.250".
                if (!problem.empty())
                    report("the event at " + std::to_string(e.time).substr(0, 5) + " s of clip \"" + clip.name +
                           "\" (" + c->file + ":" + std::to_string(e.line) + ") " + problem);
            }
        }
        for (const AnimatedProperty& p : c->properties)
            if (!p.path.empty() && !object.transform().find(p.path))
                report("the controller \"" + c->name + "\" animates \"" + p.path + "\", which this object does not have");
    }
}

void checkAnimators(const BuiltScene& scene, std::vector<LoadError>& errors) {
    // Codecs are told apart by address, which needs codecFor to return the same object for a type
    // each time.
    const auto single = codecFor<ObjectTemplate>().get();
    const auto list = codecFor<std::vector<ObjectTemplate>>().get();
    // Template names already built. Templates that spawn themselves or each other would otherwise
    // keep adding copies, and the walk would never end.
    std::set<std::string> seen;
    // Owns the trial copies while `pending` points at them; moving a unique_ptr leaves its object
    // in place, so those pointers stay good.
    std::vector<std::unique_ptr<GameObject>> copies;

    // Objects placed in the scene, then one copy of every template a field can spawn (and of
    // the templates those copies name in turn).
    std::vector<const GameObject*> pending;
    for (const auto& o : scene.objects) pending.push_back(o.get());
    // Goes by position because the body appends to `pending`, which can invalidate iterators;
    // `object` refers to the object itself, not to the vector's element.
    for (std::size_t next = 0; next < pending.size(); ++next) {
        const GameObject& object = *pending[next];
        checkAnimators(object, errors);
        for (const auto& component : object.components()) {
            const ClassInfo* info = component->classInfo();
            if (!info) continue;
            for (const FieldInfo& field : info->fields) {
                std::vector<const ObjectTemplate*> templates;
                void* address = field.address(component.get());
                if (field.codec.get() == single)
                    templates.push_back(static_cast<const ObjectTemplate*>(address));
                else if (field.codec.get() == list)
                    for (const ObjectTemplate& t : *static_cast<const std::vector<ObjectTemplate>*>(address))
                        templates.push_back(&t);
                for (const ObjectTemplate* t : templates) {
                    if (!t->isSet() || !seen.insert(t->name()).second) continue;
                    std::vector<LoadError> ignored; // the scene's own check has reported these
                    for (auto& copy : t->build(ignored)) {
                        pending.push_back(copy.get());
                        copies.push_back(std::move(copy));
                    }
                }
            }
        }
    }
}

// Needed before a scene that names controllers is loaded: without the library the field codec
// reports an error, and without the system an enabled Animator logs one and stands still.
void installAnimation(World& world, SceneManager& scenes) {
    auto library = std::make_shared<AnimationLibrary>(scenes.contentDir() / "animations");
    world.addSystem<AnimationSystem>(library);
    scenes.assets().provide(library.get());
    // The step owns the library too, so it outlives any load still running on the worker.
    scenes.addBuildStep([library](BuiltScene& built, std::vector<LoadError>& errors) { checkAnimators(built, errors); });
}

} // namespace engine
