#pragma once
// Button: a pressed-and-released pointer on the element clicks it, and a click calls one public
// operation of a component named in scene data:
//   { "type": "Button", "target": "@menu", "component": "Screen_Title_Menu",
//     "method": "PlayButton", "argument": 2, "interactable": true, "key": "E", "clickOnPress": false }
// `argument` is optional (bool, number or text, for operations that take one). `key` clicks the
// button when that key goes down on a desktop ("E", "Escape", ..., or "MouseLeft" for a left
// click that did not land on another button), as long as the button is not covered by another
// screen (an ad, a menu, the title). `clickOnPress` clicks as the pointer goes down (a fire
// trigger) instead of as it lifts over the button. A binding that does not fit is a load error
// of the scene.

#include <optional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/value.h"
#include "platform/scene/load_error.h"
#include "platform/ui/pointer_handler.h"

namespace engine {

template <class T>
class ClassBuilder;
template <class T, class Enable>
struct FieldTraits;
class FieldCodec;
struct BuiltScene;
class GameObject;

// An operation's name as scene data wrote it, with where it was written.
struct OperationName {
    std::string name;
    LoadError where;
};

class Button : public Component, public PointerHandler {
public:
    static void describe(ClassBuilder<Button>& c);

    bool interactable() const { return m_interactable; }
    void setInteractable(bool value);
    const std::string& key() const { return m_key; }
    bool pressed() const { return !m_pressedBy.empty(); }
    // Tint for the element's image: normal, pressed or not interactable.
    Color tint() const;

    // Calls the bound operation (if interactable), as a release over the button does.
    void click();

    void onPointerDown(const PointerEventData& event) override;
    void onPointerUp(const PointerEventData& event) override;
    void onDisable() override;

    // Empty when the binding fits, else what is wrong with it.
    std::string checkBinding() const;
    const OperationName& method() const { return m_method; }
    const std::string& componentName() const { return m_component; }
    const Ref<GameObject>& target() const { return m_target; }

private:
    Ref<GameObject> m_target;
    std::string m_component;
    OperationName m_method;
    Value m_argument;
    bool m_interactable = true;
    bool m_clickOnPress = false; // a trigger: clicks as the pointer goes down, not as it lifts
    std::string m_key;
    Color m_normalColor{1, 1, 1, 1};
    Color m_pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color m_disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    std::vector<int> m_pressedBy; // pointers held down on it
};

// The scene build step that reports bindings that do not fit, one error each.
void checkButtonBindings(BuiltScene& scene, std::vector<LoadError>& errors);

template <>
struct FieldTraits<OperationName, void> {
    static std::shared_ptr<const FieldCodec> codec();
};
// A field that holds an operation's argument: null, a bool, a number or a text.
template <>
struct FieldTraits<Value, void> {
    static std::shared_ptr<const FieldCodec> codec();
};

} // namespace engine
