/*
 * Turns the active canvases into a flat list of placed elements, and everything else here works
 * from that list. layout rebuilds it when its Basis no longer matches, parents before children and
 * lower canvases first, so walking it backwards meets the topmost element first. The input phase
 * lays out, then matches pointer events and keys against the list and calls the handlers found.
 * The render phase walks it forwards into quads, and only when something the quads depend on has
 * changed. The end of the frame traces image colours that have stopped changing.
 */
#include "platform/ui/ui_system.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/screen.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/on_screen_joystick.h"
#include "platform/ui/pointer_handler.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace engine {
namespace {

// Compares key names without regard to case, so "MouseLeft" matches "mouseleft". The sizes are
// compared first because the loop indexes b by a's length.
bool sameKey(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Each char goes through unsigned char because tolower is undefined for negative values other
    // than EOF.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Works per channel, alpha included: (1, 0.4, 0, 1) under a tint of (0.5, 0.5, 0.5, 1) gives (0.5,
// 0.2, 0, 1), and a white tint changes nothing.
Color multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

std::string describeColor(Color c) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f %.3f %.3f %.3f", c.r, c.g, c.b, c.a);
    return buffer;
}

// Only enabled components count, so switching off an object's last handler makes handlerAt pass on
// to its parent.
bool hasHandler(const GameObject& object) {
    for (const auto& c : object.components())
        if (c->enabled() && dynamic_cast<PointerHandler*>(c.get())) return true;
    return false;
}

} // namespace

UiSystem* UiSystem::find(World& world) { return world.system<UiSystem>(); }

// The input may be null: the input phase then lays out and does nothing more.
UiSystem::UiSystem(InputSystem* input) : m_input(input) {}
UiSystem::~UiSystem() = default;

// --- registration

void UiSystem::addCanvas(Canvas& canvas) {
    // A canvas is held once however often it registers; a second entry would lay out its whole
    // tree twice.
    if (std::find(m_canvases.begin(), m_canvases.end(), &canvas) == m_canvases.end()) m_canvases.push_back(&canvas);
    // Forces the next layout: a default Basis has fonts at ~0 while layout compares with fonts at
    // 0, so the two cannot be equal.
    m_laidOut = {};
}
void UiSystem::removeCanvas(Canvas& canvas) {
    std::erase(m_canvases, &canvas);
    m_laidOut = {};
}
void UiSystem::addJoystick(OnScreenJoystick& joystick) {
    if (std::find(m_joysticks.begin(), m_joysticks.end(), &joystick) == m_joysticks.end())
        m_joysticks.push_back(&joystick);
}
void UiSystem::removeJoystick(OnScreenJoystick& joystick) { std::erase(m_joysticks, &joystick); }

// Traces the start and the end of a run of changes, not the steps between. While m_changing is
// set, further calls return at once, and settleColors reports the colour the run ended on.
void UiSystem::colorChanged(Image& image) {
    if (image.m_changing) return;
    // The first change after a steady frame: trace it now.
    image.m_changing = true;
    // Remembers what the trace was last told, so that settleColors can skip a run that ends on the
    // colour it began with.
    image.m_tracedColor = image.m_color;
    if (trace::enabled()) trace::emit("image.color", image.gameObject().name() + " " + describeColor(image.m_color));
    m_changingImages.emplace_back(image);
}

void UiSystem::settleColors() {
    // An image is kept while its m_changeFrame is the current frame. With m_changeFrame at 10 it
    // stays in the list at the end of frame 10 and settles at the end of frame 11.
    const std::uint64_t frame = world().time().frameCount();
    std::erase_if(m_changingImages, [&](const Ref<Image>& ref) {
        Image* image = ref.get();
        // The image is gone, so there is nothing left to trace and the entry is dropped.
        if (!image) return true;
        if (image->m_changeFrame >= frame) return false;
        // A whole frame went by without a change: the colour has settled.
        image->m_changing = false;
        if (!(image->m_color == image->m_tracedColor) && trace::enabled())
            trace::emit("image.color", image->gameObject().name() + " " + describeColor(image->m_color));
        image->m_tracedColor = image->m_color;
        return true;
    });
}

void UiSystem::endOfFrame() { settleColors(); }

// --- layout

std::uint8_t UiSystem::kindOf(const Component& component) {
    // The casts below run once per class; after that the answer comes from m_kinds. A component
    // without class info is cast anew at each call.
    const ClassInfo* cls = component.classInfo();
    if (cls)
        if (auto it = m_kinds.find(cls); it != m_kinds.end()) return it->second;
    auto* c = const_cast<Component*>(&component);
    // The bits add up, since one component may be several things: a class that is both a pointer
    // handler and a button gets 8 + 16 = 24.
    std::uint8_t kind = 0;
    if (dynamic_cast<RectTransform*>(c)) kind |= kRectPart;
    if (dynamic_cast<Image*>(c)) kind |= kImagePart;
    if (dynamic_cast<Text*>(c)) kind |= kTextPart;
    if (dynamic_cast<PointerHandler*>(c)) kind |= kHandlerPart;
    if (dynamic_cast<Button*>(c)) kind |= kButtonPart;
    if (cls) m_kinds.emplace(cls, kind);
    return kind;
}

const std::unordered_map<const GameObject*, std::size_t>& UiSystem::elementIndex() const {
    // layout clears the flag whenever it rebuilds m_elements, because the stored indices mean
    // nothing in the new list.
    if (!m_elementOfBuilt) {
        m_elementOf.clear();
        for (std::size_t i = 0; i < m_elements.size(); ++i) m_elementOf[m_elements[i].object] = i;
        m_elementOfBuilt = true;
    }
    return m_elementOf;
}

UiSystem::Basis UiSystem::basisNow() const {
    Basis b;
    b.hierarchy = world().hierarchyVersion();
    b.edits = widgetEdits();
    b.width = screen().width;
    b.height = screen().height;
    b.fonts = Fonts::generation();
    return b;
}

void UiSystem::layout() {
    Basis now = basisNow();
    now.fonts = 0; // the layout places rectangles only: fonts change the draw list, not this
    // With an equal Basis the rectangles of the last layout still hold, which makes the call cheap
    // enough to put before any use of the list.
    if (now == m_laidOut) return;
    m_laidOut = now;
    m_elements.clear();
    // Elements refer to m_parts by index, so both lists are emptied and refilled together.
    m_parts.clear();
    m_elementOfBuilt = false;
    std::vector<Canvas*> roots;
    for (Canvas* c : m_canvases) {
        // An inactive or disabled canvas adds no elements, so it is neither drawn nor hit.
        if (!c->isActiveAndEnabled()) continue;
        // A canvas under another enabled canvas is reached by visit through the outer one's
        // children; taking it as a root too would list its elements twice. Under a canvas whose
        // component is switched off it becomes a root itself.
        bool nested = false;
        for (Transform* t = c->transform().parent(); t && !nested; t = t->parent())
            if (auto* outer = t->gameObject().tryGetComponent<Canvas>(); outer && outer->enabled()) nested = true;
        if (!nested) roots.push_back(c);
    }
    // Lower orders come first and so lie underneath; equal orders fall back on the sequence
    // number. Orders 5, 0, 0 with sequences 1, 2, 3 give the canvases numbered 2, 3, 1.
    std::stable_sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) {
        if (a->sortingOrder() != b->sortingOrder()) return a->sortingOrder() < b->sortingOrder();
        return a->sequence() < b->sequence();
    });
    const Vec2 screenSize{float(screen().width), float(screen().height)};
    for (Canvas* c : roots) {
        Rect full{{0, 0}, screenSize};
        // The root index is the list's size before the visit, which is the slot the canvas's own
        // element is about to take.
        visit(c->gameObject(), full, c->scaleFor(screenSize), m_elements.size());
    }
}

// Adds the object and then its children, so a parent lies below its children and a later child
// above an earlier one. An inactive object drops its whole subtree.
void UiSystem::visit(GameObject& object, const Rect& parent, float scale, std::size_t root) {
    if (!object.activeInHierarchy()) return;
    // An object without a RectTransform passes its parent's rectangle on to its children
    // unchanged.
    Rect rect = parent;
    bool hittable = false;
    // The parts of one element are contiguous, because the children are visited only after this
    // object's loop. With 7 parts listed so far, an image and a text here give firstPart 7 and
    // partCount 2.
    const auto firstPart = std::uint32_t(m_parts.size());
    for (const auto& c : object.components()) {
        Component* comp = c.get();
        const std::uint8_t kind = kindOf(*comp);
        // Disabled parts are listed as well; fillDrawList checks enabled() when it reads them.
        if (kind & (kImagePart | kTextPart | kButtonPart)) m_parts.push_back({comp, kind});
        if (kind & kRectPart) {
            rect = static_cast<RectTransform*>(comp)->layout(parent, scale);
            continue;
        }
        // A disabled component cannot make its element hittable.
        if (!comp->enabled()) continue;
        if (kind & kImagePart) hittable = hittable || static_cast<Image*>(comp)->raycastTarget();
        else if (kind & kTextPart) hittable = hittable || static_cast<Text*>(comp)->raycastTarget();
        else if (kind & kHandlerPart) hittable = true;
    }
    // Must come before the children are visited: both the drawing order and the root index rely on
    // the parent being added first.
    m_elements.push_back({&object, rect, scale, hittable, root, firstPart, std::uint32_t(m_parts.size()) - firstPart});
    for (Transform* child : object.transform().children()) visit(child->gameObject(), rect, scale, root);
}

std::optional<Rect> UiSystem::rectOf(const GameObject& object) const {
    const auto& index = elementIndex();
    auto it = index.find(&object);
    if (it == index.end()) return std::nullopt;
    return m_elements[it->second].rect;
}

std::optional<float> UiSystem::scaleOf(const GameObject& object) const {
    const auto& index = elementIndex();
    auto it = index.find(&object);
    if (it == index.end()) return std::nullopt;
    return m_elements[it->second].scale;
}

// --- pointers

GameObject* UiSystem::handlerAt(Vec2 position, bool& onButton) const {
    // Set to true only when the object returned has an enabled Button; a joystick or another
    // handler leaves it false.
    onButton = false;
    // Backwards through the drawing order, so the first hit is the topmost one.
    for (std::size_t i = m_elements.size(); i-- > 0;) {
        const Element& e = m_elements[i];
        if (!e.hittable || !e.rect.contains(position)) continue;
        // The topmost element hit takes the pointer; its nearest handler up to the canvas gets it.
        const GameObject* canvasObject = m_elements[e.root].object;
        for (GameObject* o = e.object; o; o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr) {
            // Tested before the canvas check below, so that a handler on the canvas object itself
            // can still receive the pointer.
            if (hasHandler(*o)) {
                if (auto* b = o->tryGetComponent<Button>(); b && b->enabled()) onButton = true;
                return o;
            }
            if (o == canvasObject) break;
        }
        // The search ends here instead of trying the elements beneath, which is how a plain image
        // blocks what it covers.
        return nullptr;
    }
    return nullptr;
}

void UiSystem::deliver(GameObject& target, bool down, int pointerId, Vec2 position) {
    PointerEventData data;
    data.pointerId = pointerId;
    data.position = position;
    const auto& index = elementIndex();
    // A target that is not in the last layout, such as one hidden since the press, keeps the
    // default rectangle, scale and overElement of PointerEventData.
    if (auto it = index.find(&target); it != index.end()) {
        const Element& e = m_elements[it->second];
        data.elementRect = e.rect;
        // Over it only where it is the one hit: a screen that came up over it since the press (a
        // menu, an advertisement) takes the lift, as it would a key.
        bool onButton = false;
        data.overElement = e.rect.contains(position) && handlerAt(position, onButton) == &target;
        data.scale = e.scale;
    }
    // Copy: a handler may add or remove components.
    std::vector<Ref<Component>> handlers;
    for (const auto& c : target.components())
        if ((c->enabled() || !down) && dynamic_cast<PointerHandler*>(c.get())) handlers.emplace_back(*c);
    for (const Ref<Component>& ref : handlers) {
        Component* c = ref.get();
        // An earlier handler in this loop may have removed the component.
        if (!c) continue;
        auto* h = dynamic_cast<PointerHandler*>(c);
        if (down) {
            // Checked again for each handler, since one before it may have switched this one off
            // or hidden the object.
            if (c->isActiveAndEnabled()) guardedCall(*c, "onPointerDown", [&] { h->onPointerDown(data); });
            continue;
        }
        // A lift always reaches what holds the pointer, even hidden or switched off since the
        // press (a menu over the HUD), or it would stay pressed; hidden, it lifts over nothing.
        PointerEventData up = data;
        if (!c->isActiveAndEnabled()) up.overElement = false;
        guardedCall(*c, "onPointerUp", [&] { h->onPointerUp(up); });
    }
}

GameObject* UiSystem::targetAt(Vec2 position) const {
    bool onButton = false;
    return handlerAt(position, onButton);
}

bool UiSystem::uncovered(const GameObject& object) const {
    const auto rect = rectOf(object);
    if (!rect) return false;
    bool onButton = false;
    // Tests one point only: a rectangle from (100, 40) to (300, 80) is probed at (200, 60). The
    // answer must be the object itself, so a child with its own handler at that point covers it
    // too.
    return handlerAt((rect->min + rect->max) * 0.5f, onButton) == &object;
}

// Runs after the frame's pointer events, because leftClickFree is known only then. It is true when
// a press of mouse button 0 landed on no enabled Button, which lets a button with the key
// "MouseLeft" take that press without clicking twice.
void UiSystem::clickKeyButtons(bool leftClickFree) {
    if (!m_input) return;
    const auto& keys = m_input->keysDown();
    if (keys.empty() && !leftClickFree) return;
    // Matches are collected first and clicked afterwards: a click may change the interface, and
    // whether a button is covered has to be judged before any of them acts.
    std::vector<Ref<Button>> clicks;
    for (const Element& e : m_elements) {
        auto* b = e.object->tryGetComponent<Button>();
        if (!b || !b->enabled() || !b->interactable() || b->key().empty()) continue;
        bool match = leftClickFree && sameKey(b->key(), "MouseLeft");
        for (const std::string& k : keys) match = match || sameKey(b->key(), k);
        // A key does not reach a button that lies under something else, just as a finger would
        // not.
        if (match && uncovered(*e.object)) clicks.emplace_back(*b);
    }
    // An earlier click may have removed, hidden or disabled a later button, so each one is checked
    // again.
    for (const Ref<Button>& ref : clicks)
        if (Button* b = ref.get(); b && b->isActiveAndEnabled()) guardedCall(*b, "click", [&] { b->click(); });
}

void UiSystem::input() {
    // Brings the rectangles up to date before events are matched against them.
    layout();
    bool leftClickFree = false;
    if (m_input) {
        for (const PointerEvent& ev : m_input->pointerEvents()) {
            if (ev.kind == PointerEvent::Kind::Down) {
                bool onButton = false;
                GameObject* target = handlerAt(ev.position, onButton);
                if (ev.pointerId == mousePointerId(0) && !onButton) leftClickFree = true;
                if (target) {
                    // Replaces whatever this pointer id held before; the lift is looked up here by
                    // id, not by where it happens.
                    m_captures[ev.pointerId] = Ref<GameObject>(*target);
                    deliver(*target, true, ev.pointerId, ev.position);
                } else {
                    // Without this a lift after a press on nothing would go to the element of an
                    // earlier press with the same id.
                    m_captures.erase(ev.pointerId);
                }
            } else if (ev.kind == PointerEvent::Kind::Up) {
                auto it = m_captures.find(ev.pointerId);
                // The press reached no handler, so the lift goes to nobody.
                if (it == m_captures.end()) continue;
                GameObject* target = it->second.get();
                // The capture ends before the handlers run, and even when the target no longer
                // exists.
                m_captures.erase(it);
                if (target) deliver(*target, false, ev.pointerId, ev.position);
            }
        }
        clickKeyButtons(leftClickFree);
        const float dt = world().time().unscaledDeltaTime();
        const std::vector<OnScreenJoystick*> joysticks = m_joysticks;
        for (OnScreenJoystick* j : joysticks)
            if (j->isActiveAndEnabled()) guardedCall(*j, "update", [&] { j->update(*m_input, *this, dt); });
    }
}

// --- drawing

void UiSystem::render() {
    layout();
    // Nothing the list is made from changed: last frame's list is this frame's.
    const Basis now = basisNow();
    // Unlike layout, this compares the fonts too: a new Fonts::generation refills the list over
    // unchanged rectangles.
    if (now == m_filled) return;
    m_filled = now;
    fillDrawList();
}

void UiSystem::fillDrawList() {
    m_drawList.clear();
    for (const Element& e : m_elements) {
        const Part* parts = m_parts.data() + e.firstPart;
        // Found before anything is drawn, because its tint applies to all images and texts of the
        // element, including those that come before it in component order. With several enabled
        // buttons the last one wins.
        const Button* button = nullptr;
        for (std::uint32_t i = 0; i < e.partCount; ++i)
            if (parts[i].kind & kButtonPart)
                if (auto* b = static_cast<const Button*>(parts[i].component); b->enabled()) button = b;
        for (std::uint32_t i = 0; i < e.partCount; ++i) {
            Component* c = parts[i].component;
            if (!c->enabled()) continue;
            if (parts[i].kind & kImagePart) {
                auto* image = static_cast<Image*>(c);
                Quad2D q;
                q.min = e.rect.min;
                q.max = e.rect.max;
                q.color = button ? multiply(image->color(), button->tint()) : image->color();
                if (!image->texture().empty()) {
                    // A known name may map to a null image, a texture found missing earlier; the
                    // quad then shows its plain colour. Asking known first also spares building
                    // the object's path, which find needs only for its message.
                    const auto* known = m_textures.known(image->texture());
                    q.image = known ? *known : m_textures.find(image->texture(), e.object->path());
                }
                // Fully transparent quads are left out, though their texture has been looked up by
                // then.
                if (q.color.a > 0) m_drawList.quads.push_back(std::move(q));
            } else if (parts[i].kind & kTextPart) {
                auto* text = static_cast<Text*>(c);
                if (text->text().empty()) continue;
                // Rounded to whole pixels and at least 1: size 24 at scale 1.25 gives 30, and size
                // 1 at scale 0.3 rounds to 0 and becomes 1.
                const int pixelSize = std::max(1, int(std::lround(text->fontSize() * e.scale)));
                const TextLayout& laid = text->layout(pixelSize, e.rect.size().x, e.scale);
                const Color color = button ? multiply(text->color(), button->tint()) : text->color();
                // A text with no visible colour gets no plate and no shadow either.
                if (color.a <= 0) continue;
                // Plate, shadow, then glyphs: later quads are drawn over earlier ones.
                if (text->plate().a > 0 && !laid.glyphs.empty()) emitPlate(*text, laid, e);
                if (text->shadow().a > 0) emitShadow(*text, laid, e);
                emitText(laid, text->m_cache.runs, e.rect, text->alignment(), color, m_drawList.quads);
            }
        }
    }
}

void UiSystem::emitPlate(const Text& text, const TextLayout& laid, const Element& e) {
    // The plate spans the glyphs as placed (the widest line, every line), aligned like them.
    Vec2 min{1e9f, 1e9f}, max{-1e9f, -1e9f};
    // The draw list serves as scratch space: the glyph quads are emitted from this index on,
    // measured for their left and right edges, and erased again before the plate is added.
    const std::size_t first = m_drawList.quads.size();
    emitText(laid, text.m_cache.runs, e.rect, text.alignment(), text.plate(), m_drawList.quads);
    for (std::size_t i = first; i < m_drawList.quads.size(); ++i) {
        min = glm::min(min, m_drawList.quads[i].min);
        max = glm::max(max, m_drawList.quads[i].max);
    }
    m_drawList.quads.erase(m_drawList.quads.begin() + std::ptrdiff_t(first), m_drawList.quads.end());
    // The alignment divided by 3 gives the row: 0 top, 1 middle, anything else bottom. For a
    // rectangle from y 200 to 300 and a text 40 high, the plate's top is at 200, 230 or 260.
    const int a = int(text.alignment());
    const float top = a / 3 == 0 ? e.rect.min.y : a / 3 == 1 ? e.rect.min.y + (e.rect.size().y - laid.size.y) * 0.5f
                                                             : e.rect.max.y - laid.size.y;
    // Whole lines, not the ink: a line of low letters gets as tall a plate as any other.
    min.y = top;
    max.y = top + laid.size.y;
    // The padding is in reference pixels, so it grows with the canvas like the text does.
    const float pad = text.platePadding() * e.scale;
    Quad2D q;
    q.min = min - Vec2(pad);
    q.max = max + Vec2(pad);
    q.color = text.plate();
    m_drawList.quads.push_back(std::move(q));
}

void UiSystem::emitShadow(const Text& text, const TextLayout& laid, const Element& e) {
    // The offset follows the text's size on screen but is at least one pixel: size 24 at scale 1.5
    // gives 2.16, rounded to 2, while size 4 at scale 1 would round to 0 and gets 1.
    const float offset = std::max(1.0f, std::round(text.fontSize() * e.scale * 0.06f));
    const Rect shifted{e.rect.min + Vec2(offset), e.rect.max + Vec2(offset)};
    const std::size_t first = m_drawList.quads.size();
    // Laid out by the same call as the text itself, in a rectangle moved right and down, so each
    // shadow glyph sits at the same offset from its own glyph.
    emitText(laid, text.m_cache.runs, shifted, text.alignment(), text.shadow(), m_drawList.quads);
    // One colour for the whole shadow, whatever colours the runs have.
    for (std::size_t i = first; i < m_drawList.quads.size(); ++i) m_drawList.quads[i].color = text.shadow();
}

// --- widgets by name

std::optional<Vec2> UiSystem::widgetCentre(std::string_view name) {
    // Most names asked for are of widgets not on screen (a menu that is closed): the world's
    // index of names says so without laying out every canvas.
    if (!world().anyActiveNamed(name)) return std::nullopt;
    layout();
    // Of several elements with the same name, the topmost one is returned.
    for (std::size_t i = m_elements.size(); i-- > 0;)
        if (m_elements[i].object->name() == name) return m_elements[i].rect.center();
    return std::nullopt;
}

namespace {

bool isWidgetClass(const std::string& type) {
    static const char* const kTypes[] = {"Canvas", "RectTransform", "Image", "Text", "RichText", "Button",
                                         "OnScreenJoystick"};
    for (const char* t : kTypes)
        if (type == t) return true;
    return false;
}

// Collects the names of objects in or under a canvas, and of objects with interface components.
void collectNames(const JsonNode& object, const SceneFile& file, bool underCanvas, int depth,
                  std::unordered_set<std::string>& out) {
    // The depth limit also ends the recursion when a template contains itself among its children.
    if (depth > 64 || !object.isObject()) return;
    const JsonNode* source = &object;
    std::string name;
    if (const JsonNode* t = object.find("template"); t && t->isString())
        if (const TemplateEntry tpl = file.findTemplate(t->string)) source = tpl.node;
    // A name on the object goes before the name in its template.
    if (const JsonNode* n = object.find("name"); n && n->isString()) name = n->string;
    else if (const JsonNode* n2 = source->find("name"); n2 && n2->isString()) name = n2->string;
    bool widget = underCanvas, canvas = false;
    if (const JsonNode* comps = source->find("components"); comps && comps->isArray())
        for (const JsonNode& c : comps->items)
            if (const JsonNode* type = c.find("type"); type && type->isString() && isWidgetClass(type->string)) {
                widget = true;
                canvas = canvas || type->string == "Canvas";
            }
    // Under a canvas even an object without interface components counts: a bare "Group" inside a
    // Canvas is added.
    if (widget && !name.empty()) out.insert(name);
    auto children = [&](const JsonNode& holder) {
        if (const JsonNode* list = holder.find("children"); list && list->isArray())
            for (const JsonNode& child : list->items) collectNames(child, file, underCanvas || canvas, depth + 1, out);
    };
    // An object made from a template has the template's children and those written on the object
    // itself, so both lists are walked.
    children(*source);
    if (source != &object) children(object);
}

} // namespace

void UiSystem::readWidgetNames() {
    // Set before the work, so the scene files are gone through once even when there is no
    // SceneManager.
    m_namesRead = true;
    SceneManager* scenes = world().system<SceneManager>();
    if (!scenes) return;
    std::vector<LoadError> errors;
    if (scenes->buildList().empty()) scenes->readBuildList(errors);
    for (const std::string& scene : scenes->buildList()) {
        const auto path = scenes->fileOf(scene, errors);
        auto file = path ? SceneFile::read(*path, errors) : nullptr;
        if (!file) continue;
        for (const JsonNode& o : file->objects().items) collectNames(o, *file, false, 0, m_widgetNames);
        // Templates are scanned on their own as well, since one may be used by no scene object.
        // Nothing tells here whether it will sit under a canvas, so its objects count only by
        // their own components or a canvas inside it.
        for (const auto& [templateName, entry] : file->allTemplates())
            collectNames(*entry.node, *file, false, 0, m_widgetNames);
    }
}

bool UiSystem::isKnownWidget(std::string_view name) {
    if (!m_namesRead) readWidgetNames();
    if (m_widgetNames.contains(std::string(name)) || m_runtimeWidgetNames.contains(std::string(name))) return true;
    // The last resort is what is laid out now, which finds objects that are in neither set of
    // names.
    layout();
    for (const Element& e : m_elements)
        if (e.object->name() == name) return true;
    return false;
}

} // namespace engine
