/*
 * Turns whole-number amounts into text for two labels, keeping no count of its own, so callers
 * pass the new total and not the change.
 */
#pragma once
// UI, on the hub: writes the keys and samples counters.

#include "platform/core/component.h"
#include "platform/scene/component_class.h"
#include "platform/ui/text.h"

namespace game {

class UI : public engine::Component {
public:
    engine::Ref<engine::Text> keysTxt;
    engine::Ref<engine::Text> samplesTxt;

    // Uses the label without a check, so keysTxt must be set before the first call.
    void UpdateKeys(int amount) { keysTxt->setText(std::to_string(amount)); }
    void UpdateSamples(int amount) { samplesTxt->setText(std::to_string(amount)); }

    static void describe(engine::ClassBuilder<UI>& c) {
        c.field("keysTxt", &UI::keysTxt)
            .field("samplesTxt", &UI::samplesTxt)
            .method("UpdateKeys", &UI::UpdateKeys)
            .method("UpdateSamples", &UI::UpdateSamples);
    }
};

} // namespace game
