#include "platform/ads/ad_placeholder.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace engine {

// --- the controls

void AdControl::onPointerDown(const PointerEventData& event) {
    // A pointer is held at most once, so the single erase in onPointerUp() forgets it completely
    // even if its press was reported twice.
    if (std::find(m_pressedBy.begin(), m_pressedBy.end(), event.pointerId) == m_pressedBy.end())
        m_pressedBy.push_back(event.pointerId);
}

void AdControl::onPointerUp(const PointerEventData& event) {
    // Only a pointer that went down on this control counts, so a finger that slides on from
    // elsewhere and lifts here does nothing. The action comes last because it can lead to leave(),
    // which destroys the tree this control belongs to.
    auto it = std::find(m_pressedBy.begin(), m_pressedBy.end(), event.pointerId);
    if (it == m_pressedBy.end()) return;
    m_pressedBy.erase(it);
    // Sliding off before lifting cancels, as with every button.
    if (event.overElement && action) action();
}

namespace {

// A label with the look the placeholder needs; Text keeps its style for scene data only.
class AdLabel : public Text {
public:
    AdLabel(std::string text, float size, bool bold, Color color) {
        m_text = std::move(text);
        m_fontSize = size;
        m_bold = bold;
        m_color = color;
        m_alignment = TextAlignment::MiddleCenter;
        m_wrap = false;
    }
};

struct Builder {
    // Owns the objects until present() hands them to the world. Each sits in its own allocation,
    // so references returned by add() stay valid while the vector grows.
    std::vector<std::unique_ptr<GameObject>> objects;

    GameObject& add(const char* name, GameObject* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
                    Vec2 position, Vec2 size) {
        objects.push_back(std::make_unique<GameObject>(name));
        GameObject& o = *objects.back();
        if (parent) o.transform().setParent(&parent->transform(), false);
        auto& rect = o.addComponent<RectTransform>();
        rect.setAnchorMin(anchorMin);
        rect.setAnchorMax(anchorMax);
        rect.setPivot(pivot);
        rect.setPosition(position);
        rect.setSize(size);
        return o;
    }
    // Anchors on opposite corners with zero extra size make the element cover its whole parent.
    GameObject& fill(const char* name, GameObject* parent) { return add(name, parent, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}); }
};

const Color kBackground{0.07f, 0.07f, 0.09f, 1};
const Color kInk{0.93f, 0.92f, 0.88f, 1};

} // namespace

// --- the placeholder

AdPlaceholder::AdPlaceholder(World& world, Listener listener) : m_world(world), m_listener(std::move(listener)) {}

// Takes the widgets down without calling the listener: a show on screen or still waiting gets no
// dismissed report. The root may already be gone with its scene, hence the check.
AdPlaceholder::~AdPlaceholder() {
    if (m_current)
        if (GameObject* root = m_current->root.get()) root->destroy();
}

void AdPlaceholder::enqueue(const Show& show, double now) {
    m_waiting.push_back(show);
    if (!m_current) present(now);
}

void AdPlaceholder::update(double now) {
    // A filled m_current with an empty root means something else destroyed the widgets. leave()
    // clears the record, so a waiting show can follow in this same update.
    if (m_current && !m_current->root) {
        log::info("advertising: the ", adFormatName(m_current->show.format),
                  " ad left the screen with its scene; counted as left early");
        leave();
    }
    // Looked at afresh because the dismissed callback inside leave() may have enqueued a show,
    // which is then already on screen.
    if (!m_current && !m_waiting.empty()) present(now);
    if (m_current) refreshCountdown(now);
}

void AdPlaceholder::present(double now) {
    // Copied, since pop_front() destroys the queued element. Callers make sure that the queue is
    // not empty and no ad is showing.
    Show show = m_waiting.front();
    m_waiting.pop_front();
    const bool rewarded = show.format == AdFormat::Rewarded;

    Builder b;
    GameObject& root = b.fill(kAdOverlayName, nullptr);
    auto& canvas = root.addComponent<Canvas>();
    canvas.setSortingOrder(kAdSortingOrder);
    GameObject& background = b.fill("AdBackground", &root);
    background.addComponent<Image>().setColor(kBackground); // takes every touch: nothing below is reached

    GameObject& title = b.add("AdTitle", &root, {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, -90}, {0, 170});
    title.addComponent<AdLabel>("Advertisement", 120.0f, true, kInk);
    GameObject& countdown = b.add(kAdCountdownWidget, &root, {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 80}, {0, 100});
    Text& countdownText = countdown.addComponent<AdLabel>("", 56.0f, false, kInk);

    // Controls are 200 reference pixels or more on a side: 48 dp on a phone. The close control
    // sits at the top's middle, away from the corners where a game keeps its pause button: a
    // second tap on a closed ad's place must not open the pause menu.
    GameObject& close = b.add(kAdCloseWidget, &root, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 40}, {200, 200});
    close.addComponent<Image>().setColor({0.85f, 0.85f, 0.85f, 1});
    // Captured by value, so a control remembers the show it was built for: one made for ticket 7
    // does nothing once ticket 8 is on screen.
    const std::uint64_t ticket = show.ticket;
    // A press that reaches a control of an ad already gone does nothing.
    auto leaveThis = [this, ticket] {
        if (m_current && m_current->show.ticket == ticket) leave();
    };
    close.addComponent<AdControl>().action = leaveThis;
    b.fill("AdCloseLabel", &close).addComponent<AdLabel>("X", 110.0f, true, kBackground);
    // Hidden until refreshCountdown() finds the time used up; with a countdown of 0 that is the
    // call at the end of this method.
    close.setActive(false);

    GameObject* skip = nullptr;
    if (rewarded) {
        skip = &b.add(kAdSkipWidget, &root, {1, 1}, {1, 1}, {1, 1}, {-48, -40}, {380, 200});
        skip->addComponent<Image>().setColor({0.3f, 0.3f, 0.34f, 1});
        skip->addComponent<AdControl>().action = leaveThis;
        b.fill("AdSkipLabel", skip).addComponent<AdLabel>("SKIP", 56.0f, true, kInk);
    }

    // These references go empty when their objects are destroyed, so later code tests each before
    // use. An interstitial leaves `skip` empty from the start.
    OnScreen current;
    current.show = show;
    current.startedAt = now;
    current.root = root;
    current.countdown = countdownText;
    current.close = close;
    if (skip) current.skip = *skip;

    Scene* scene = m_world.findScene(kAdSceneName);
    if (!scene) {
        // Its own scene, never the active one: the game's objects keep joining theirs.
        Scene* active = m_world.activeScene();
        scene = &m_world.createScene(kAdSceneName, -1);
        m_world.setActiveScene(active);
    }
    m_world.attach(std::move(b.objects), *scene);
    // Must precede refreshCountdown(), which dereferences m_current. That call fills in the text
    // at once and, for a zero countdown, already reports countdownEnded from here.
    m_current = std::move(current);
    refreshCountdown(now);
}

void AdPlaceholder::refreshCountdown(double now) {
    OnScreen& c = *m_current;
    const bool rewarded = c.show.format == AdFormat::Rewarded;
    const double left = c.show.countdown - (now - c.startedAt);
    // The tolerance absorbs rounding in summed frame times. The flag is set before the listener
    // runs, so the end is reported once even if the callback causes another refresh.
    if (!c.countdownDone && left <= 1e-9) {
        c.countdownDone = true;
        if (GameObject* skip = c.skip.get()) skip->setActive(false);
        if (GameObject* close = c.close.get()) close->setActive(true);
        if (Text* text = c.countdown.get()) text->setText(rewarded ? "Reward earned" : "");
        if (m_listener.countdownEnded) m_listener.countdownEnded(c.show);
        return;
    }
    if (c.countdownDone) return;
    // Rounds up: a 5 second countdown started at 10 has 2.5 left at 12.5 and shows 3. Without the
    // small subtraction, 2.0000000001 left would show 3 instead of 2.
    const int seconds = int(std::ceil(left - 1e-9));
    // The text is rewritten only when the whole second changes. The initial -1 never matches, as a
    // running countdown gives at least 1.
    if (seconds == c.shownSeconds) return;
    c.shownSeconds = seconds;
    if (Text* text = c.countdown.get())
        text->setText(rewarded ? "Reward in " + std::to_string(seconds) : "Close in " + std::to_string(seconds));
}

void AdPlaceholder::leave() {
    if (!m_current) return;
    // The record is moved out and cleared before the listener is called, so a callback that
    // enqueues finds the screen free, and a repeated leave() returns at once.
    OnScreen gone = std::move(*m_current);
    m_current.reset();
    if (GameObject* root = gone.root.get()) root->destroy();
    if (m_listener.dismissed) m_listener.dismissed(gone.show, gone.countdownDone);
}

} // namespace engine
