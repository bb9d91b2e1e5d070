/*
 * Holds the one installed store and implements the store that keeps each text as a file in a
 * folder. A write makes the folder, fills a side file and renames it into place, giving up with a
 * reason at the first step seen to fail.
 */
#include "platform/core/preferences.h"

#include <fstream>
#include <system_error>

#include "platform/core/files.h"

namespace engine::preferences {
namespace {
std::unique_ptr<Store> g_store;
} // namespace

// Destroys the store installed before, so pointers that store() gave out for it go stale.
void install(std::unique_ptr<Store> s) { g_store = std::move(s); }
Store* store() { return g_store.get(); }

std::optional<std::string> FolderStore::read(std::string_view name) {
    std::string why;
    // The reason is dropped: a missing file and one over the size limit both read as nothing
    // saved.
    return readTextFile(m_folder / std::string(name), FileKind::Settings, why);
}

bool FolderStore::write(std::string_view name, std::string_view text, std::string& why) {
    std::error_code ec;
    std::filesystem::create_directories(m_folder, ec);
    if (ec) {
        why = "cannot make " + m_folder.string() + ": " + ec.message();
        return false;
    }
    // Written aside and renamed over the old file, so a crash mid-write never leaves half a file.
    const std::filesystem::path file = m_folder / std::string(name);
    std::filesystem::path aside = file;
    aside += ".new";
    {
        std::ofstream out(aside, std::ios::binary | std::ios::trunc);
        out.write(text.data(), std::streamsize(text.size()));
        if (!out) {
            why = "cannot write " + aside.string();
            return false;
        }
    }
    // The block above has closed the stream, so buffered text is flushed before the rename.
    std::filesystem::rename(aside, file, ec);
    if (ec) {
        why = "cannot replace " + file.string() + ": " + ec.message();
        return false;
    }
    return true;
}

} // namespace engine::preferences
