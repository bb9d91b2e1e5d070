#pragma once
// AdPlaceholder: what the local ad service shows instead of a network's ad. A canvas above
// every other (sortingOrder 1000) covers the screen with "Advertisement" and a countdown; it
// takes every touch, so the game underneath gets none. When the countdown ends the close
// control appears; a rewarded video also has a skip control until then (skipping earns
// nothing). Headless runs build the same widgets, so input scripts and the bot press them by
// name through the normal input path. One ad is on screen at a time; later shows wait their
// turn. The countdown runs on the unscaled clock, so it ends over a paused game too.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "platform/ads/ad_types.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/ui/pointer_handler.h"

namespace engine {

class GameObject;
class Text;
class World;

// Widget names, for input scripts and tests.
inline constexpr const char* kAdCloseWidget = "AdCloseButton";
inline constexpr const char* kAdSkipWidget = "AdSkipButton";
inline constexpr const char* kAdCountdownWidget = "AdCountdown";
inline constexpr const char* kAdOverlayName = "AdOverlay"; // the root object, there while an ad shows
inline constexpr int kAdSortingOrder = 1000;
// The scene the widgets live in; a restart that unloads every scene takes the ad with it,
// which counts as the viewer leaving it early.
inline constexpr const char* kAdSceneName = "Advertisement";

// A control of the placeholder: a press that lifts over it runs its action.
class AdControl : public Component, public PointerHandler {
public:
    std::function<void()> action;

    void onPointerDown(const PointerEventData& event) override;
    void onPointerUp(const PointerEventData& event) override;
    void onDisable() override { m_pressedBy.clear(); }

private:
    std::vector<int> m_pressedBy;
};

class AdPlaceholder {
public:
    struct Show {
        AdFormat format = AdFormat::Interstitial;
        std::uint64_t ad = 0;
        std::uint64_t ticket = 0;
        double countdown = 0; // seconds
    };
    struct Listener {
        std::function<void(const Show&)> countdownEnded;
        // `watched`: the countdown had ended when the viewer left.
        std::function<void(const Show&, bool watched)> dismissed;
    };

    AdPlaceholder(World& world, Listener listener);
    ~AdPlaceholder();
    AdPlaceholder(const AdPlaceholder&) = delete;
    AdPlaceholder& operator=(const AdPlaceholder&) = delete;

    // Shows at once when nothing is on screen, else after what is.
    void enqueue(const Show& show, double now);
    // Each frame: the countdown, an overlay that disappeared, the next waiting show.
    void update(double now);

    bool onScreen() const { return m_current.has_value(); }
    std::size_t waiting() const { return m_waiting.size(); }
    // The show on screen, if any.
    const Show* current() const { return m_current ? &m_current->show : nullptr; }

private:
    struct OnScreen {
        Show show;
        double startedAt = 0;
        bool countdownDone = false;
        int shownSeconds = -1;
        Ref<GameObject> root;
        Ref<Text> countdown;
        Ref<GameObject> skip;
        Ref<GameObject> close;
    };
    void present(double now);
    void leave();
    void refreshCountdown(double now);

    World& m_world;
    Listener m_listener;
    std::deque<Show> m_waiting;
    std::optional<OnScreen> m_current;
};

} // namespace engine
