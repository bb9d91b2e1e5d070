/*
 * Keeps each preference as a localStorage entry, crossing into JavaScript with UTF-8 strings.
 * read() makes two calls, one for the length and one for the bytes; write() makes one and reports
 * a refusal through its result and why.
 */
#include "platform/app/browser_preferences.h"

#include <emscripten.h>

#include <vector>

namespace engine::browser {

std::optional<std::string> LocalStorageStore::read(std::string_view name) {
    const std::string key = "lab/" + std::string(name);
    // Storage may be switched off (a private window): then nothing was kept.
    const int bytes = EM_ASM_INT({
        try {
            const v = localStorage.getItem(UTF8ToString($0));
            return v === null ? -1 : lengthBytesUTF8(v);
        } catch (e) {
            return -1;
        }
    }, key.c_str());
    // An entry holding an empty text has length 0 and is returned as such; only -1 means nothing
    // was kept.
    if (bytes < 0) return std::nullopt;
    // One byte more for the terminator stringToUTF8 writes: "é" is 2 bytes, so the buffer has 3.
    std::vector<char> text(std::size_t(bytes) + 1);
    EM_ASM({ stringToUTF8(localStorage.getItem(UTF8ToString($0)) || String(), $1, $2); }, key.c_str(), text.data(),
           int(text.size()));
    return std::string(text.data(), std::size_t(bytes));
}

bool LocalStorageStore::write(std::string_view name, std::string_view text, std::string& why) {
    const std::string key = "lab/" + std::string(name);
    const std::string value(text);
    const int ok = EM_ASM_INT({
        try {
            localStorage.setItem(UTF8ToString($0), UTF8ToString($1));
            return 1;
        } catch (e) {
            return 0;
        }
    }, key.c_str(), value.c_str());
    if (!ok) why = "the page's localStorage refused it";
    return ok != 0;
}

} // namespace engine::browser
