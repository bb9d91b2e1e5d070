// Which addresses the game hands to the system's browser. SDL_OpenURL passes anything to
// xdg-open, which opens files, runs javascript: in a browser and takes "--help" as an option;
// content can bind any button to the Play-on-PC handler, so the check is where pages open.
#include <gtest/gtest.h>

#include "platform/services/application.h"
#include "platform/services/web_url.h"
#include "tests/support/captures.h"

using namespace engine;

namespace {

// Checks the address rule at two levels: webUrlRefusal, which answers with a reason or an empty
// string, and openUrl, which passes an address to the installed opener or logs an error. The first
// test runs a table of addresses straight through the refusal. The second installs an opener that
// only collects what it is given, so no browser starts, and reads the captured log for the rest.
TEST(WebUrl, OnlyHttpAndHttpsAddressesWithAHostAreOpened) {
    const struct {
        const char* url;
        const char* refusal; // "" when it may be opened
    } cases[] = {
        {"https://lab-horror.example/desktop-edition", ""},
        {"http://example.com", ""},
        {"HTTPS://Example.COM:8443/a?b=c#d", ""},
        {"https://192.168.0.1/", ""},
        {"file:///etc/passwd", "is not an absolute http: or https: URL"},
        {"javascript:alert(1)", "is not an absolute http: or https: URL"},
        {"/bin/sh", "is not an absolute http: or https: URL"},
        {"--help", "is not an absolute http: or https: URL"},
        {"", "is not an absolute http: or https: URL"},
        {"https:example.com", "is not an absolute http: or https: URL"},
        {"https://", "has no host"},
        {"https:///etc/passwd", "has no host"},
        {"https://:80/", "has no host"},
        {"https://user@example.com/", "names a user"},
        {"https://-rf.example/", "does not start and end with a letter or digit"},
        {"https://exa_mple.com/", "characters other than"},
        {"https://example.com:port/", "port that is not a number"},
        {"https://example.com:/", "port that is not a number"},
        {"https://example.com/a b", "a space"},
        {"https://example.com/\n--help", "a control character"},
        {"https://example.com/\\..", "a backslash"},
        {"https://ex\xc3\xa4mple.com/", "non-ASCII"},
    };
    for (const auto& c : cases) {
        const std::string why = app::webUrlRefusal(c.url);
        // A row without a refusal needs an exact comparison: find() succeeds on an empty pattern
        // whatever the text, so the other branch would pass even if the address had been refused.
        if (*c.refusal == 0)
            EXPECT_EQ(why, "") << c.url;
        else
            EXPECT_NE(why.find(c.refusal), std::string::npos) << c.url << " -> " << why;
    }
}

TEST(WebUrl, TheOpenerNeverSeesARefusedAddress) {
    std::vector<std::string> opened;
    app::setUrlOpener([&](std::string_view url) { opened.emplace_back(url); });
    testing_support::LogCapture log;
    app::openUrl("file:///etc/passwd");
    app::openUrl("--help");
    app::openUrl("https://lab-horror.example/desktop-edition");
    // The installed lambda refers to the local vector, so it has to be replaced before that vector
    // goes out of scope.
    app::setUrlOpener({});
    EXPECT_EQ(opened, std::vector<std::string>{"https://lab-horror.example/desktop-edition"});
    // Each refused address logs one error and the accepted one logs none. This is an assertion
    // because the next check indexes the list.
    ASSERT_EQ(log.errors().size(), 2u) << log.joined();
    EXPECT_NE(log.errors()[0].find("not opening \"file:///etc/passwd\": it is not an absolute"), std::string::npos)
        << log.errors()[0];
}

} // namespace
