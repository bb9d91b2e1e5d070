/*
 * Turns pointer presses into a call of a named operation on another object's component, and checks
 * that binding on a built scene. The codecs read the operation's name with its place in the file,
 * and an optional argument; checkButtonBindings uses that place to report a binding that does not
 * fit. At run time onPointerDown and onPointerUp keep the list of pointers holding the button,
 * which feeds the tint and decides whether a release counts, and click looks up the target and
 * invokes the method.
 */
#include "platform/ui/button.h"
#include "platform/ui/widget_edits.h"

#include <algorithm>
#include <sstream>

#include "platform/core/class_info.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/scene/component_class.h"
#include "platform/scene/scene_file.h"

namespace engine {

// --- field codecs

namespace {

class OperationNameCodec final : public FieldCodec {
public:
    std::string expected() const override { return "the name of an operation (a string)"; }
    void read(const JsonNode& value, void* field, ReadContext& ctx) const override {
        if (!value.isString()) return ctx.expected(value, *this);
        auto* op = static_cast<OperationName*>(field);
        op->name = value.string;
        // Kept for checkButtonBindings, which runs on the built scene and no longer has the JSON
        // node to point at.
        op->where = {ctx.file, value.line, ctx.object, ctx.objectId, ctx.component, ctx.field, {}};
    }
};

class ArgumentCodec final : public FieldCodec {
public:
    std::string expected() const override { return "null, true or false, a number or a string"; }
    void read(const JsonNode& value, void* field, ReadContext& ctx) const override {
        auto* v = static_cast<Value*>(field);
        // The range check has to come before the casts, since converting a floating value that
        // does not fit an int is undefined. Integral numbers become int and the others float, so
        // 2.5 is stored as a float.
        if (value.isNull()) *v = std::monostate{};
        else if (value.isBool()) *v = value.boolean;
        else if (value.isNumber() && !value.isSaneNumber()) outOfRange(value, ctx);
        else if (value.isNumber() && value.integral) *v = int(value.number);
        else if (value.isNumber()) *v = float(value.number);
        else if (value.isString()) *v = value.string;
        else ctx.expected(value, *this);
    }

private:
    // An argument is a content number like any other: ±2^31 would not even fit its int.
    static void outOfRange(const JsonNode& value, ReadContext& ctx) {
        std::ostringstream text;
        text << "the number " << value.number << " is out of range: content numbers lie from -" << kMaxContentNumber
             << " to " << kMaxContentNumber;
        ctx.error(value, text.str());
    }
};

} // namespace

std::shared_ptr<const FieldCodec> FieldTraits<OperationName, void>::codec() {
    static auto c = std::make_shared<OperationNameCodec>();
    return c;
}

std::shared_ptr<const FieldCodec> FieldTraits<Value, void>::codec() {
    static auto c = std::make_shared<ArgumentCodec>();
    return c;
}

// --- the button

void Button::describe(ClassBuilder<Button>& c) {
    c.single();
    c.field("target", &Button::m_target)
        .field("component", &Button::m_component)
        .field("method", &Button::m_method)
        .field("argument", &Button::m_argument)
        .field("interactable", &Button::m_interactable)
        .field("clickOnPress", &Button::m_clickOnPress)
        .field("key", &Button::m_key)
        .field("normalColor", &Button::m_normalColor)
        .field("pressedColor", &Button::m_pressedColor)
        .field("disabledColor", &Button::m_disabledColor)
        .method("Click", &Button::click);
}
LAB_COMPONENT(Button);

void Button::setInteractable(bool value) {
    editWidget(m_interactable, value);
}

void Button::onDisable() {
    if (!m_pressedBy.empty()) noteWidgetEdit();
    // Forgetting the pointers means that a release arriving after the button is enabled again
    // finds no press and does not click.
    m_pressedBy.clear();
}

Color Button::tint() const {
    // A button made non-interactable while held shows the disabled colour, though its pointers
    // stay listed.
    if (!m_interactable) return m_disabledColor;
    return pressed() ? m_pressedColor : m_normalColor;
}

void Button::onPointerDown(const PointerEventData& event) {
    if (!m_interactable) return;
    // A pointer is listed once even if its press is reported twice: onPointerUp erases a single
    // entry, and a leftover would keep the button looking pressed.
    if (std::find(m_pressedBy.begin(), m_pressedBy.end(), event.pointerId) == m_pressedBy.end())
        m_pressedBy.push_back(event.pointerId);
    noteWidgetEdit(); // the tint
    if (m_clickOnPress) click();
}

void Button::onPointerUp(const PointerEventData& event) {
    // A release counts only for a pointer that went down here, so a finger sliding on from
    // elsewhere cannot click. The entry is erased even when the button is no longer interactable,
    // otherwise it would stay pressed.
    auto it = std::find(m_pressedBy.begin(), m_pressedBy.end(), event.pointerId);
    if (it == m_pressedBy.end()) return;
    m_pressedBy.erase(it);
    noteWidgetEdit();
    // A finger that slides off before lifting cancels the press, as on every phone.
    if (event.overElement && m_interactable && !m_clickOnPress) click();
}

namespace {

// Gives the first component whose class name matches exactly, in the object's own order, or null
// when there is none.
Component* findByClassName(const GameObject& object, std::string_view name) {
    for (const auto& c : object.components())
        if (c->className() == name) return c.get();
    return nullptr;
}

std::string operationList(const ClassInfo& info) {
    std::string names;
    for (const MethodInfo& m : info.methods) names += (names.empty() ? "" : ", ") + m.name;
    return names.empty() ? "none" : names;
}

} // namespace

// The checks go from what the scene data says to what the live objects offer, each relying on
// those before it, and the first problem found is returned.
std::string Button::checkBinding() const {
    const bool any = m_target.isSet() || !m_component.empty() || !m_method.name.empty();
    if (!any) return {}; // a button that only looks pressed (read by code)
    if (!m_target.isSet()) return "the button calls " + m_component + "." + m_method.name + " but has no target";
    if (m_component.empty()) return "the button has a target but no component";
    if (m_method.name.empty()) return "the button has a target but no method";
    const GameObject* target = m_target.get();
    if (!target) return "the button's target object is gone";
    const Component* component = findByClassName(*target, m_component);
    if (!component) {
        if (!ClassRegistry::global().find(m_component)) return "there is no component class named \"" + m_component + "\"";
        return "object \"" + target->name() + "\" has no " + m_component + " component";
    }
    const ClassInfo* info = component->classInfo();
    // A component without class info is treated like one without operations, and the message then
    // lists "none".
    const MethodInfo* method = info ? info->findMethod(m_method.name) : nullptr;
    if (!method)
        return m_component + " has no operation named \"" + m_method.name + "\" (it has " +
               (info ? operationList(*info) : std::string("none")) + ")";
    // A null argument is std::monostate and counts as none given. For an operation that takes a
    // parameter, valueFits decides whether null is acceptable.
    const bool hasArgument = !std::holds_alternative<std::monostate>(m_argument);
    if (method->param == ParamKind::None && hasArgument)
        return m_component + "." + m_method.name + " takes no argument, got " + describeValue(m_argument);
    if (method->param != ParamKind::None && !valueFits(m_argument, method->param))
        return m_component + "." + m_method.name + " takes " + paramKindName(method->param) + ", got " +
               describeValue(m_argument);
    return {};
}

// The target and component are looked up on each click because either may have gone since the
// scene was checked. The trace comes before the test for a method, so a button that is only read
// by code is traced too. A failed lookup is logged and the click is dropped.
void Button::click() {
    if (!m_interactable) return;
    if (trace::enabled()) trace::emit("button.clicked", gameObject().name());
    if (m_method.name.empty()) return;
    GameObject* target = m_target.get();
    if (!target) {
        log::error(gameObject().path(), ": the button's target is ", m_target.isSet() ? "gone" : "not set");
        return;
    }
    Component* component = findByClassName(*target, m_component);
    if (!component) {
        log::error(gameObject().path(), ": the button's target \"", target->path(), "\" has no ", m_component,
                   " component");
        return;
    }
    component->invoke(m_method.name, m_argument);
}

void checkButtonBindings(BuiltScene& scene, std::vector<LoadError>& errors) {
    for (const auto& object : scene.objects)
        for (Button* button : object->getComponents<Button>()) {
            std::string problem = button->checkBinding();
            if (problem.empty()) continue;
            LoadError e = button->method().where;
            if (e.file.empty()) { // no method written: name the object at least
                e.object = object->name();
                e.component = "Button";
            }
            e.message = std::move(problem);
            errors.push_back(std::move(e));
        }
}

} // namespace engine
