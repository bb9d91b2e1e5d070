#pragma once
// UiSystem: lays out the canvases, routes pointer events to the elements they went down on,
// clicks buttons from their keys, moves the on-screen joysticks and fills the 2D draw list
// that the renderer draws above the 3D view. Headless runs do all of it too, so they lay out,
// route and trace the interface exactly as a window does.
//
// Pointer routing: at pointer-down the topmost element under the pointer that can be hit (an
// image or text with raycastTarget, or an element with a button, joystick or pointer handler)
// is found; the event goes to the nearest element from it up to its canvas that has pointer
// handlers, and that pointer (by its id) stays with that element until it lifts; the lift
// reaches it even if it was hidden or switched off in between. An element hit without any
// handler up its chain swallows the pointer.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/ref.h"
#include "platform/core/system.h"
#include "platform/input/widget_locator.h"
#include "platform/ui/draw_list_2d.h"
#include "platform/ui/rect.h"
#include "platform/ui/ui_textures.h"

namespace engine {

class Canvas;
class ClassInfo;
class Component;
class GameObject;
class Image;
class InputSystem;
class OnScreenJoystick;
class RectTransform;
class Text;
struct TextLayout;

class UiSystem : public System, public WidgetLocator {
public:
    static UiSystem* find(World& world);

    explicit UiSystem(InputSystem* input);
    ~UiSystem() override;

    void input() override;
    void render() override;
    void endOfFrame() override;

    // What the renderer draws this frame (filled in the render phase).
    const DrawList2D& drawList() const { return m_drawList; }
    // Where an element was at the last layout; empty when it was not shown.
    std::optional<Rect> rectOf(const GameObject& object) const;
    // Its canvas's scale at the last layout (screen pixels per reference pixel); empty when not shown.
    std::optional<float> scaleOf(const GameObject& object) const;
    // Lays out now if anything it depends on changed since the last layout (the input and
    // render phases do it anyway).
    void layout();
    // Nothing of another screen lies over the element's centre: a finger or a key can reach it.
    bool uncovered(const GameObject& object) const;
    // What a pointer going down there would reach (at the last layout); null for nothing.
    GameObject* targetAt(Vec2 position) const;

    UiTextures& textures() { return m_textures; }

    // WidgetLocator
    std::optional<Vec2> widgetCentre(std::string_view name) override;
    bool isKnownWidget(std::string_view name) override;
    // A widget that services build at run time (no scene file holds it), for input scripts.
    void addKnownWidget(std::string name) { m_runtimeWidgetNames.insert(std::move(name)); }

    // Registration by the components.
    std::uint64_t nextCanvasSequence() { return ++m_canvasSequence; }
    void addCanvas(Canvas& canvas);
    void removeCanvas(Canvas& canvas);
    void addJoystick(OnScreenJoystick& joystick);
    void removeJoystick(OnScreenJoystick& joystick);
    void colorChanged(Image& image);

private:
    struct Element {
        GameObject* object;
        Rect rect;
        float scale;
        bool hittable;
        std::size_t root;       // index of its canvas's element
        std::uint32_t firstPart; // its images, texts and buttons in m_parts, in component order
        std::uint32_t partCount;
    };
    enum PartKind : std::uint8_t { kRectPart = 1, kImagePart = 2, kTextPart = 4, kHandlerPart = 8, kButtonPart = 16 };
    struct Part {
        Component* component;
        std::uint8_t kind;
    };
    std::uint8_t kindOf(const Component& component);
    const std::unordered_map<const GameObject*, std::size_t>& elementIndex() const;
    void visit(GameObject& object, const Rect& parent, float scale, std::size_t root);
    GameObject* handlerAt(Vec2 position, bool& onButton) const;
    void deliver(GameObject& target, bool down, int pointerId, Vec2 position);
    void settleColors();
    void clickKeyButtons(bool leftClickFree);
    void fillDrawList();
    void emitShadow(const Text& text, const TextLayout& laid, const Element& e);
    void emitPlate(const Text& text, const TextLayout& laid, const Element& e);
    void readWidgetNames();

    InputSystem* m_input;
    std::vector<Canvas*> m_canvases;
    std::vector<OnScreenJoystick*> m_joysticks;
    std::vector<Ref<Image>> m_changingImages;
    std::uint64_t m_canvasSequence = 0;
    std::vector<Element> m_elements;
    std::vector<Part> m_parts;
    // Built from m_elements when first asked after a layout: most frames never look one up.
    mutable std::unordered_map<const GameObject*, std::size_t> m_elementOf;
    mutable bool m_elementOfBuilt = false;
    // What each registered class is to the interface; a class's kind never changes.
    std::unordered_map<const ClassInfo*, std::uint8_t> m_kinds;
    std::unordered_map<int, Ref<GameObject>> m_captures; // pointer id -> element it went down on
    // What the last layout and draw list were made from: the world's hierarchy, the widgets'
    // edits, the screen's size (and for the draw list, the fonts).
    struct Basis {
        std::uint64_t hierarchy = ~0ull;
        std::uint64_t edits = ~0ull;
        int width = -1, height = -1;
        std::uint64_t fonts = ~0ull;
        friend bool operator==(const Basis&, const Basis&) = default;
    };
    Basis basisNow() const;
    Basis m_laidOut;
    Basis m_filled;
    DrawList2D m_drawList;
    UiTextures m_textures;
    bool m_namesRead = false;
    std::unordered_set<std::string> m_widgetNames;
    std::unordered_set<std::string> m_runtimeWidgetNames;
};

} // namespace engine
