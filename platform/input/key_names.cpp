/*
 * Holds the fixed list of key names and answers whether a given name is on it, ignoring case;
 * keyNames hands out a view of that same list, so the two agree.
 */
#include "platform/input/key_names.h"

#include <algorithm>
#include <cctype>

namespace engine {
namespace {

constexpr std::string_view kKeyNames[] = {
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W",
    "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8",
    "F9", "F10", "F11", "F12", "Return", "Escape", "Backspace", "Tab", "Space", "-", "=", "[", "]", "\\", ";", "'",
    "`", ",", ".", "/", "CapsLock", "Insert", "Home", "PageUp", "Delete", "End", "PageDown", "Right", "Left", "Down",
    "Up", "Left Ctrl", "Left Shift", "Left Alt", "Right Ctrl", "Right Shift", "Right Alt", "Keypad Enter",
    "Keypad 0", "Keypad 1", "Keypad 2", "Keypad 3", "Keypad 4", "Keypad 5", "Keypad 6", "Keypad 7", "Keypad 8",
    "Keypad 9", "Keypad +", "Keypad -", "Keypad *", "Keypad /", "Keypad .",
};

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    // The size test must come first: std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values other than EOF, and a plain char
               // may be negative, so each goes through unsigned char.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

std::span<const std::string_view> keyNames() { return kKeyNames; }

bool isKeyName(std::string_view name) {
    return std::any_of(std::begin(kKeyNames), std::end(kKeyNames),
                       [&](std::string_view k) { return sameIgnoringCase(k, name); });
}

} // namespace engine
