#pragma once
// What the device keeps between launches for the game (its settings): named texts, read and
// written whole. The app installs the store it has (a folder natively, the page's storage in a
// browser); without one nothing persists, which is what tests and plain headless runs get.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine::preferences {

class Store {
public:
    virtual ~Store() = default;
    // The text saved under `name`, or nothing when none was.
    virtual std::optional<std::string> read(std::string_view name) = 0;
    // False (with the reason in `why`) when the text could not be kept.
    virtual bool write(std::string_view name, std::string_view text, std::string& why) = 0;
    // Where the texts live, for log lines.
    virtual std::string where() const = 0;
};

// One file per name in a folder, made when first written; a write replaces the file whole.
class FolderStore final : public Store {
public:
    explicit FolderStore(std::filesystem::path folder) : m_folder(std::move(folder)) {}
    std::optional<std::string> read(std::string_view name) override;
    bool write(std::string_view name, std::string_view text, std::string& why) override;
    std::string where() const override { return m_folder.string(); }

private:
    std::filesystem::path m_folder;
};

// The installed store (null: none). The app owns it for the whole run.
void install(std::unique_ptr<Store> store);
Store* store();

} // namespace engine::preferences
