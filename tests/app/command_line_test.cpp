// The command line of `lab`: a table of what it accepts and what it refuses, with the reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/command_line.h"

using namespace engine;

namespace {

// Feeds argument lists to parseCommandLine and checks either the options it returns or the error
// text it gives in their place. Both tables go through parse(), which puts the program name in
// front as argv[0], so a row holds just what a user would type. Accepting rows carry a lambda that
// inspects the parsed options; refusing rows carry a fragment the error has to contain. The last
// test searches the help text for a list of option names. Rows share no state, so each can be
// moved or removed alone.
ParseResult parse(std::vector<const char*> args) {
    args.insert(args.begin(), "lab");
    return parseCommandLine(int(args.size()), args.data());
}

// check runs after a successful parse, so a lambda may read the options without testing for
// failure first.
struct Good {
    std::vector<const char*> args;
    std::function<void(const AppOptions&)> check;
};

TEST(CommandLine, AcceptsWhatTheHelpLists) {
    const Good cases[] = {
        {{}, [](const AppOptions& o) {
             EXPECT_FALSE(o.headless);
             EXPECT_EQ(o.width, 1280);
             EXPECT_EQ(o.height, 720);
             // A negative time marks a run with no --seconds. The refusal table rejects "-1", so
             // this value cannot be typed by hand.
             EXPECT_LT(o.seconds, 0);
             EXPECT_EQ(o.seed, 1u);
         }},
        {{"--headless", "--seconds", "2.5"}, [](const AppOptions& o) {
             EXPECT_TRUE(o.headless);
             EXPECT_DOUBLE_EQ(o.seconds, 2.5);
         }},
        {{"--size", "800x480", "--fullscreen"}, [](const AppOptions& o) {
             EXPECT_EQ(o.width, 800);
             EXPECT_EQ(o.height, 480);
             EXPECT_TRUE(o.fullscreen);
         }},
        {{"--screenshot", "0.5:a.png", "--screenshot", "12:shots/b.PNG"}, [](const AppOptions& o) {
             // ASSERT returns from this lambda alone: it keeps the indexing below from reading
             // past a short list, while the loop goes on to the next row.
             ASSERT_EQ(o.screenshots.size(), 2u);
             EXPECT_DOUBLE_EQ(o.screenshots[0].time, 0.5);
             EXPECT_EQ(o.screenshots[0].file, "a.png");
             EXPECT_DOUBLE_EQ(o.screenshots[1].time, 12);
             EXPECT_EQ(o.screenshots[1].file, "shots/b.PNG");
         }},
        {{"--screenshot", "1:C:/shots/x.png"}, [](const AppOptions& o) {
             // "1:C:/shots/x.png" has to give time 1 and the file C:/shots/x.png; a split at the
             // last colon would leave "1:C" as the time.
             ASSERT_EQ(o.screenshots.size(), 1u);
             EXPECT_EQ(o.screenshots[0].file, "C:/shots/x.png") << "only the first colon splits";
         }},
        {{"--seed", "18446744073709551615", "--trace", "--stats"}, [](const AppOptions& o) {
             // This is 2^64 - 1, the largest unsigned 64-bit value; a parser that went through a
             // signed or floating type would lose it.
             EXPECT_EQ(o.seed, 18446744073709551615ull);
             EXPECT_TRUE(o.trace);
             EXPECT_TRUE(o.stats);
         }},
        {{"--input", "taps.txt", "--content", "/tmp/c", "--autoplay", "--windowed", "--prefs", "/tmp/p"}, [](const AppOptions& o) {
             EXPECT_EQ(o.prefsDir, "/tmp/p");
             EXPECT_EQ(o.inputScript, "taps.txt");
             EXPECT_EQ(o.contentDir, "/tmp/c");
             EXPECT_TRUE(o.autoplay);
             EXPECT_TRUE(o.windowed);
         }},
        {{"--autoplay", "--audio-out", "mix.wav"}, [](const AppOptions& o) {
             EXPECT_EQ(o.audioOut, "mix.wav");
             EXPECT_TRUE(o.headless) << "the mix renders at the fixed frame rate";
             EXPECT_FALSE(o.sound);
         }},
        {{"--headless", "--sound"}, [](const AppOptions& o) {
             EXPECT_TRUE(o.headless);
             EXPECT_TRUE(o.sound);
         }},
        {{"--device", "touch"}, [](const AppOptions& o) {
             // devices stays unset unless --device is given, so it is tested before being read
             // through. Naming one device marks the other Absent rather than leaving it undecided.
             ASSERT_TRUE(o.devices);
             EXPECT_EQ(o.devices->touch, DevicePresence::Present);
             EXPECT_EQ(o.devices->keyboard, DevicePresence::Absent);
         }},
        {{"--device", "keyboard"}, [](const AppOptions& o) {
             ASSERT_TRUE(o.devices);
             EXPECT_EQ(o.devices->touch, DevicePresence::Absent);
             EXPECT_EQ(o.devices->keyboard, DevicePresence::Present);
         }},
        {{"--device", "both"}, [](const AppOptions& o) {
             ASSERT_TRUE(o.devices);
             EXPECT_TRUE(o.devices->showsTouch() && o.devices->showsKeyboard());
         }},
        {{"--trace"}, [](const AppOptions& o) { EXPECT_FALSE(o.devices) << "the platform says, unless told"; }},
        {{"--render-scale", "0.75"}, [](const AppOptions& o) { EXPECT_FLOAT_EQ(o.renderScale, 0.75f); }},
        {{"--render-scale", "0.5", "--render-scale", "auto"}, [](const AppOptions& o) { EXPECT_LT(o.renderScale, 0); }},
        {{"--help"}, [](const AppOptions& o) { EXPECT_TRUE(o.help); }},
        {{"-h"}, [](const AppOptions& o) { EXPECT_TRUE(o.help); }},
    };
    // Of two --render-scale options the later wins, and "auto" is stored as a negative number,
    // outside the 0.5 to 1 a typed scale may have.
    for (const auto& c : cases) {
        std::string line;
        for (const char* a : c.args) line += std::string(a) + " ";
        // Adds the arguments to failures raised inside the lambda too, whose own messages do not
        // say which row is running.
        SCOPED_TRACE(line);
        const ParseResult r = parse(c.args);
        // Stops before an empty options is dereferenced. Unlike an ASSERT in a lambda, this one
        // leaves the whole test, so later rows do not run.
        ASSERT_TRUE(r.options) << r.error;
        c.check(*r.options);
    }
}

TEST(CommandLine, RefusesBadArgumentsSayingWhy) {
    // Similar rows fail for different reasons: "1280x" lacks a height, while "32x32" is well
    // formed but below the minimum of 64. "1e999" is written as a number yet overflows a double,
    // so it must be refused like "inf". The --input and --record clash comes in both orders and
    // with "./taps.txt" against "taps.txt", so neither option order nor plain text comparison may
    // decide it.
    const struct {
        std::vector<const char*> args;
        // Matched as a substring, so the wording around it may change without breaking the row.
        const char* error;
    } cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--seconds"}, "--seconds needs"},
        {{"--seconds", "soon"}, "--seconds needs"},
        {{"--seconds", "-1"}, "--seconds needs"},
        {{"--seconds", "nan"}, "--seconds needs a finite number"},
        {{"--seconds", "inf"}, "--seconds needs a finite number"},
        {{"--seconds", "-inf"}, "--seconds needs a finite number"},
        {{"--seconds", "infinity"}, "--seconds needs a finite number"},
        {{"--seconds", "1e999"}, "--seconds needs a finite number"},
        {{"--screenshot", "nan:a.png"}, "with a finite TIME"},
        {{"--screenshot", "inf:a.png"}, "with a finite TIME"},
        {{"--input", "taps.txt", "--record", "taps.txt"}, "--record taps.txt would overwrite the input script"},
        {{"--record", "./taps.txt", "--input", "taps.txt"}, "would overwrite the input script"},
        {{"--size", "1280"}, "--size needs"},
        {{"--size", "1280x"}, "--size needs"},
        {{"--size", "32x32"}, "at least 64"},
        {{"--size", "axb"}, "--size needs"},
        {{"--screenshot", "1.5"}, "--screenshot needs"},
        {{"--screenshot", ":a.png"}, "--screenshot needs"},
        {{"--screenshot", "-1:a.png"}, "--screenshot needs"},
        {{"--screenshot", "2:"}, "--screenshot needs"},
        {{"--screenshot", "2:shot.jpg"}, "PNG"},
        {{"--screenshot"}, "--screenshot needs"},
        {{"--seed", "-3"}, "--seed needs"},
        {{"--seed", "x"}, "--seed needs"},
        {{"--render-scale"}, "--render-scale needs"},
        {{"--render-scale", "0.4"}, "from 0.5 to 1"},
        {{"--render-scale", "1.5"}, "from 0.5 to 1"},
        {{"--render-scale", "half"}, "from 0.5 to 1"},
        {{"--input"}, "--input needs"},
        {{"--content"}, "--content needs"},
        {{"--device"}, "--device needs touch, keyboard or both"},
        {{"--device", "mouse"}, "--device needs touch, keyboard or both"},
        {{"--prefs"}, "--prefs needs"},
        {{"--prefs", ""}, "--prefs needs"},
        {{"--windowed", "--fullscreen"}, "exclude each other"},
        {{"--headless", "--windowed"}, "exclude each other"},
        {{"--fullscreen", "--headless"}, "exclude each other"},
        {{"--audio-out"}, "--audio-out needs a file"},
        {{"--audio-out", ""}, "--audio-out needs a file"},
        {{"--windowed", "--audio-out", "a.wav"}, "--audio-out renders a headless run"},
        {{"--sound", "--audio-out", "a.wav"}, "--sound and --audio-out exclude each other"},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const char* a : c.args) line += std::string(a) + " ";
        const ParseResult r = parse(c.args);
        EXPECT_FALSE(r.options) << line;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << line << " -> " << r.error;
    }
}

// The list is written by hand: an option is checked here once its name is added.
TEST(CommandLine, HelpNamesEveryOption) {
    const std::string help = commandLineHelp();
    for (const char* option : {"--windowed", "--fullscreen", "--size", "--headless", "--seconds", "--trace", "--input",
                               "--screenshot", "--seed", "--autoplay", "--stats", "--content", "--audio-out", "--device", "--render-scale",
                               "--help"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

} // namespace
