#pragma once
// The preference store of the web build: the page's localStorage, one entry per name under
// "lab/", which the browser keeps for the site between visits.

#include "platform/core/preferences.h"

namespace engine::browser {

class LocalStorageStore final : public preferences::Store {
public:
    std::optional<std::string> read(std::string_view name) override;
    bool write(std::string_view name, std::string_view text, std::string& why) override;
    std::string where() const override { return "the page's localStorage"; }
};

} // namespace engine::browser
