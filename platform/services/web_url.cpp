/*
 * Decides whether a link may be opened and words the reason when it may not. webUrlRefusal works
 * from the left: the scheme, forbidden characters anywhere in the URL, then the authority, split
 * at its first colon into host and port. The first failed check returns its message, and an empty
 * string means the URL passed.
 */
#include "platform/services/web_url.h"

#include <algorithm>
#include <cctype>

namespace engine::app {
namespace {

// Lower-cases only `text`, so `prefix` has to be given in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

bool isHostCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.'; }

} // namespace

std::string webUrlRefusal(std::string_view url) {
    std::string_view rest;
    if (startsWithNoCase(url, "https://")) rest = url.substr(8);
    else if (startsWithNoCase(url, "http://")) rest = url.substr(7);
    else return "is not an absolute http: or https: URL";
    for (const char c : url) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7f || c == '\\' || c == '"' || c == '<' || c == '>' || c == '`')
            return "holds a space, a control character, a backslash, a quote or a non-ASCII character";
    }
    // Without a '/', '?' or '#' the search gives npos, which min turns into the length of the
    // whole rest.
    const std::size_t authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
    const std::string_view authority = rest.substr(0, authorityEnd);
    if (authority.find('@') != std::string_view::npos) return "names a user before its host";
    // Without a colon, npos makes substr take the whole authority. A bracketed IPv6 literal is cut
    // at its first colon, and its '[' then fails the host character check.
    const std::size_t colon = authority.find(':');
    const std::string_view host = authority.substr(0, colon);
    if (host.empty()) return "has no host";
    if (host.front() == '-' || host.front() == '.' || host.back() == '-')
        return "has a host that does not start and end with a letter or digit";
    for (const char c : host)
        if (!isHostCharacter(c)) return "has a host with characters other than letters, digits, '-' and '.'";
    if (colon != std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        if (port.empty() || port.size() > 5) return "has a port that is not a number";
        for (const char c : port)
            if (!std::isdigit(static_cast<unsigned char>(c))) return "has a port that is not a number";
    }
    return {};
}

} // namespace engine::app
