// Clips from files: WAV and Ogg decoding, the clip library's search and its errors, and clip
// fields in scene files (names decoded while the scene is built, bad ones reported where they
// stand).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include "platform/audio/audio_library.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/clip_decoder.h"
#include "platform/audio/decoded_clips.h"
#include "platform/audio/recording_backend.h"
#include "platform/core/late_packages.h"
#include "platform/scene/component_class.h"
#include "tests/audio/tones.h"
#include "tests/support/captures.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_world.h"

using namespace engine;

// A component with a list of clips, as the game's sound tables have.
struct ClipList : Component {
    // A null in a scene's list keeps its place as a null entry, so an index here matches the index
    // in the file: the tests below expect clips[2] to be null and an error that names clips[1].
    std::vector<AudioClipRef> clips;
    static void describe(ClassBuilder<ClipList>& c) { c.field("clips", &ClipList::clips); }
};
// Scene files refer to the component by this type name, so renaming the struct means changing the
// fixture scenes and the error texts expected below.
LAB_COMPONENT(ClipList);

namespace {

using Bytes = std::vector<std::uint8_t>;

// The loading thread works in real time while frames take none: let it finish.
bool waitForLoad(testing_support::TestWorld& tw, const SceneOperation& op) {
    // The bound is 5000 rounds of at least a millisecond each, so a load that gets stuck fails the
    // caller's check after some seconds and does not hang the run.
    for (int i = 0; i < 5000 && !op.isDone(); ++i) {
        tw.run().frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // True means finished, not loaded: a load that ended in errors also returns true, so callers
    // ask succeeded() separately.
    return op.isDone();
}

// Writes little-endian, as WAV headers are: 400 (0x190) becomes 90 01 00 00. It overwrites bytes
// in place and never grows the buffer, so at + 4 must lie within it.
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}
// The 16-bit counterpart, with the same rule about existing bytes: 0xfffe is stored as fe ff.
void put16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}

// 100 frames of two channels make 200 samples, or 400 bytes of data, a size the "cut short" case
// below relies on. Left climbs to 29700 while right falls to -29700, which fits 16 bits and makes
// swapped or merged channels show up in a comparison.
AudioClip stereoRamp() {
    AudioClip clip;
    clip.name = "ramp";
    clip.sampleRate = 22050;
    clip.channels = 2;
    for (int i = 0; i < 100; ++i) {
        clip.samples.push_back(std::int16_t(i * 300));
        clip.samples.push_back(std::int16_t(-i * 300));
    }
    return clip;
}

// Header offsets of the canonical 44-byte WAV that encodeWav writes.
constexpr std::size_t kRiffSize = 4, kFormat = 20, kChannels = 22, kRate = 24, kBlockAlign = 32, kBits = 34,
                      kDataSize = 40, kData = 44;

TEST(WavDecoding, ReadsPcmLayoutsWeSupport) {
    const Bytes canonical = encodeWav(stereoRamp());
    std::string error;
    AudioClipRef clip = decodeWav("ramp", canonical, error);
    ASSERT_NE(clip, nullptr) << error;
    EXPECT_EQ(clip->channels, 2);
    EXPECT_EQ(clip->sampleRate, 22050);
    EXPECT_EQ(clip->samples, stereoRamp().samples);
    // Length counts frames, not samples: 200 samples in two channels last 100 / 22050 s, about 4.5
    // ms.
    EXPECT_NEAR(clip->length(), 100.0 / 22050, 1e-6);

    // A chunk of odd size before fmt (padded to even) and WAVE_FORMAT_EXTENSIBLE around PCM.
    Bytes extensible(canonical.begin(), canonical.begin() + 12);
    // The chunk claims 3 bytes but takes up 4 with its padding. A reader that steps by the claimed
    // size alone lands on the pad byte and never finds the fmt chunk behind it.
    const Bytes list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    extensible.insert(extensible.end(), list.begin(), list.end());
    Bytes fmt = {'f', 'm', 't', ' ', 40, 0, 0, 0};
    // Copies the 16 bytes of the plain fmt data, offsets 20 to 35. The -8 leaves out the id and
    // size of the data chunk that follows.
    fmt.insert(fmt.end(), canonical.begin() + kFormat, canonical.begin() + kData - 8);
    // Offset 8 is the first field after the chunk's own id and size, the format tag. With the
    // extensible tag there, the decoder has to learn from the extension that the samples are PCM.
    put16(fmt, 8, 0xfffe);
    // These 24 bytes and the 16 copied above add up to the 40 that the chunk header claims; change
    // one and the other has to follow.
    fmt.insert(fmt.end(), {22, 0, 16, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71});
    extensible.insert(extensible.end(), fmt.begin(), fmt.end());
    // Starts at offset 36, four bytes before the size field, so that the data chunk comes along
    // with its id.
    extensible.insert(extensible.end(), canonical.begin() + kDataSize - 4, canonical.end());
    clip = decodeWav("ramp", extensible, error);
    ASSERT_NE(clip, nullptr) << error;
    EXPECT_EQ(clip->samples, stereoRamp().samples);

    // 8-bit samples are unsigned around 128.
    Bytes eight = canonical;
    // The header fields have to agree with each other: one channel of 8 bits gives a block of 1
    // byte, and four samples give a data size of 4. A block size that does not fit is an error of
    // its own, tested below.
    eight.resize(kData + 4);
    put16(eight, kChannels, 1);
    put16(eight, kBlockAlign, 1);
    put16(eight, kBits, 8);
    put32(eight, kDataSize, 4);
    eight[kData] = 0;
    eight[kData + 1] = 128;
    eight[kData + 2] = 255;
    eight[kData + 3] = 64;
    clip = decodeWav("eight", eight, error);
    ASSERT_NE(clip, nullptr) << error;
    // Each byte becomes (v - 128) * 256: 0 gives -32768, 128 gives 0, 255 gives 127 * 256 = 32512
    // and 64 gives -16384. The top is therefore 32512, not 32767.
    EXPECT_EQ(clip->samples, (std::vector<std::int16_t>{-32768, 0, 32512, -16384}));
}

TEST(WavDecoding, RejectsWhatItCannotPlayAndSaysWhy) {
    const Bytes good = encodeWav(stereoRamp());
    struct Case {
        const char* what;
        // Damages a copy of the good file in place, in as few fields as the case allows, so that
        // the expected complaint is the first one the decoder meets.
        std::function<void(Bytes&)> spoil;
        // A part of the expected error, searched for within the whole text.
        const char* message;
    };
    // The numbers come from the 444-byte good file. "cut short" leaves 407 bytes, so 363 of the
    // claimed 400 bytes of data. "no data" ends after fmt at 36 bytes, and its RIFF size becomes
    // 36 - 8 = 28 to match. "block size" puts 3 where 16-bit stereo needs 4. "no fmt" renames the
    // chunk, which then counts as an unknown one.
    const Case cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }, "the file is empty"},
        {"text", [](Bytes& b) { b.assign({'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}); },
         "neither a WAV (RIFF) nor an Ogg file"},
        {"RIFF of another kind", [](Bytes& b) { b[8] = 'A'; }, "not a WAV file"},
        {"cut short", [](Bytes& b) { b.resize(b.size() - 37); }, "truncated: the \"data\" chunk claims 400 bytes"},
        {"float samples", [](Bytes& b) { put16(b, kFormat, 3); }, "32-bit float samples are not supported"},
        {"ADPCM", [](Bytes& b) { put16(b, kFormat, 2); }, "compressed WAV (format 2)"},
        {"24-bit", [](Bytes& b) { put16(b, kBits, 24); }, "24-bit samples are not supported"},
        {"six channels", [](Bytes& b) { put16(b, kChannels, 6); }, "6 channels are not supported"},
        {"zero rate", [](Bytes& b) { put32(b, kRate, 0); }, "implausible sample rate 0"},
        {"block size", [](Bytes& b) { put16(b, kBlockAlign, 3); }, "block size 3 does not fit"},
        {"no data", [](Bytes& b) { b.resize(kData - 8); put32(b, kRiffSize, 28); }, "no data chunk"},
        {"no samples", [](Bytes& b) { b.resize(kData); put32(b, kDataSize, 0); }, "no samples"},
        {"no fmt", [](Bytes& b) { b[12] = 'x'; }, "no fmt chunk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that damage does not add up from one to the next.
        Bytes bytes = good;
        c.spoil(bytes);
        std::string error;
        // Goes through decodeClip rather than decodeWav because the "empty" and "text" cases are
        // about telling the format from the bytes.
        EXPECT_EQ(decodeClip("bad", bytes, error), nullptr);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(OggDecoding, DecodesVorbisAndRejectsABrokenStream) {
    const auto folder = testing_support::fixturePath("audio/sounds");
    std::string error;
    AudioClipRef tone = loadClipFile(folder / "tone.ogg", "tone", error);
    ASSERT_NE(tone, nullptr) << error;
    EXPECT_EQ(tone->channels, 1);
    EXPECT_EQ(tone->sampleRate, 22050);
    EXPECT_NEAR(tone->length(), 0.5, 0.01);
    // The fixture is a 440 Hz sine at half scale: count its rising zero crossings.
    int peak = 0, crossings = 0;
    for (std::size_t i = 1; i < tone->samples.size(); ++i) {
        peak = std::max(peak, std::abs(int(tone->samples[i])));
        // A step from below zero to zero or above happens once per cycle, and a sample of exactly
        // zero is not counted twice. Half a second at 440 Hz gives 220.
        if (tone->samples[i - 1] < 0 && tone->samples[i] >= 0) ++crossings;
    }
    // Half scale is 32768 / 2 = 16384. Vorbis is lossy, so the decoded peak may stray from it,
    // hence the wide margin.
    EXPECT_NEAR(peak, 16384, 2500);
    EXPECT_NEAR(crossings, 220, 3);

    // Failures on disk carry the file's name in front of the reason, and a stream that cannot be
    // decoded reads differently from a file that cannot be opened.
    EXPECT_EQ(loadClipFile(folder / "mangled.ogg", "mangled", error), nullptr);
    EXPECT_NE(error.find("mangled.ogg: not a readable Ogg Vorbis stream"), std::string::npos) << error;
    EXPECT_EQ(loadClipFile(folder / "absent.ogg", "absent", error), nullptr);
    EXPECT_NE(error.find("absent.ogg: cannot be read"), std::string::npos) << error;
}

// Gives each test two folders of its own, "content" and "generated", for a library to search. The
// tests decide which of them to pass and in what order, and that order settles which file wins.
class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(root / "content" / "steps");
        std::filesystem::create_directories(root / "generated");
    }
    // The target folder must exist already, since an ofstream creates none. The stream is a
    // temporary, closed at the end of the statement, so a library can read the file straight
    // afterwards.
    void write(const std::filesystem::path& path, const AudioClip& clip) {
        const Bytes bytes = encodeWav(clip);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Has to stay declared ahead of root, which is initialised from its path; members are
    // initialised in the order of declaration.
    testing_support::ScratchDir scratch{"library"};
    std::filesystem::path root = scratch.path();
};

TEST_F(LibraryTest, FindsClipsByNameInFolderOrder) {
    // One clip is stereo and the other mono, so the channel count alone tells which door.wav was
    // loaded.
    AudioClip a = stereoRamp();
    AudioClip b = *testing_support::makeTone("x", 0.1f, 440, 8000);
    write(root / "content" / "door.wav", a);
    write(root / "generated" / "door.wav", b);
    write(root / "generated" / "hum.wav", b);
    write(root / "content" / "steps" / "concrete_1.wav", b);
    AudioLibrary library({root / "content", root / "generated"});
    std::string error;
    AudioClipRef door = library.load("door", error);
    ASSERT_NE(door, nullptr) << error;
    EXPECT_EQ(door->channels, 2) << "the first folder wins";
    EXPECT_EQ(door->name, "door");
    // Compares pointers: the second load must return the same clip object, not an equal one.
    EXPECT_EQ(library.load("door", error), door) << "decoded once, then shared";
    EXPECT_NE(library.load("hum", error), nullptr);
    // A clip in a subfolder is named by its path below the search folder, with a forward slash and
    // no extension.
    EXPECT_NE(library.load("steps/concrete_1", error), nullptr);
    // "door" lies in both folders but is listed once, and the names are expected in alphabetical
    // order whichever folder they came from.
    EXPECT_EQ(library.names(), (std::vector<std::string>{"door", "hum", "steps/concrete_1"}));
}

TEST_F(LibraryTest, VariantFilesAreTakesOfTheirClipPickedInTurnNeverTwiceRunning) {
    write(root / "generated" / "shot.wav", *testing_support::makeTone("a", 0.05f, 300, 8000));
    write(root / "generated" / "shot.v2.wav", *testing_support::makeTone("b", 0.05f, 400, 8000));
    write(root / "generated" / "shot.v3.wav", *testing_support::makeTone("c", 0.05f, 500, 8000));
    // Takes are numbered from 2 and the count ends at the first missing number: without a v4, this
    // v5 is left out.
    write(root / "generated" / "shot.v5.wav", *testing_support::makeTone("gap", 0.05f, 600, 8000));
    write(root / "generated" / "hum.wav", *testing_support::makeTone("d", 0.05f, 440, 8000));
    AudioLibrary library({root / "content", root / "generated"});
    std::string error;
    AudioClipRef shot = library.load("shot", error);
    ASSERT_NE(shot, nullptr) << error;
    ASSERT_EQ(shot->variants.size(), 2u) << "v2 and v3; v5 after a gap is not one of them";
    for (const auto& take : shot->variants) EXPECT_EQ(take->name, "shot") << "takes keep the clip's name";
    EXPECT_TRUE(library.load("hum", error)->variants.empty());
    EXPECT_EQ(library.names(), (std::vector<std::string>{"hum", "shot"})) << "takes are not clips of their own";

    // Each play picks a take: all of them come up, never the same one twice running, and the
    // records show the clip's name.
    testing_support::TestWorld tw;
    AudioSystem& audio = *AudioSystem::of(tw.world());
    AudioSource& gun = tw.world().createObject("Gun").addComponent<AudioSource>();
    std::vector<const AudioClip*> heard;
    for (int i = 0; i < 30; ++i) {
        gun.playOneShot(shot);
        // The newest voice is the last in the list. Its clip is kept as a pointer because the
        // takes share one name and could not be told apart by it.
        heard.push_back(audio.recording()->voices().back().clip.get());
    }
    std::set<const AudioClip*> takes(heard.begin(), heard.end());
    // Three, not two: the clip's own samples count as a take beside its two variants.
    EXPECT_EQ(takes.size(), 3u);
    for (std::size_t i = 1; i < heard.size(); ++i) EXPECT_NE(heard[i], heard[i - 1]) << i;
    for (const auto& e : audio.recording()->events(AudioEvent::Kind::Played)) EXPECT_EQ(e.clip, "shot");
}

// One bad take fails the whole clip, even though shot.wav itself is good, so the mistake shows at
// load time and not at some later play.
TEST_F(LibraryTest, ABrokenVariantIsTheClipsLoadErrorNamingTheFile) {
    write(root / "generated" / "shot.wav", *testing_support::makeTone("a", 0.05f, 300, 8000));
    std::ofstream(root / "generated" / "shot.v2.wav") << "not a wav";
    AudioLibrary library({root / "generated"});
    std::string error;
    EXPECT_EQ(library.load("shot", error), nullptr);
    EXPECT_NE(error.find("clip \"shot\": variant shot.v2.wav: "), std::string::npos) << error;
}

TEST_F(LibraryTest, MissingAndUnsafeNamesAreClearErrorsLoggedOnce) {
    AudioLibrary library({root / "content", root / "generated"});
    std::string error;
    EXPECT_EQ(library.load("growl", error), nullptr);
    // The message lists the folders in the order they are searched.
    EXPECT_NE(error.find("no clip \"growl\" (no growl.wav or .ogg in " + (root / "content").string() + ", " +
                         (root / "generated").string() + ")"),
              std::string::npos)
        << error;
    // A name that climbs out of the search folders is refused as a name, with a different message
    // from that of a clip that was not found.
    EXPECT_EQ(library.load("../secrets", error), nullptr);
    EXPECT_NE(error.find("is not a clip name"), std::string::npos) << error;

    // Capturing starts after the load() calls, which hand their error to the caller. get() has no
    // error parameter and logs instead, once per name: the second call returns null in silence.
    testing_support::LogCapture log;
    EXPECT_EQ(library.get("growl"), nullptr);
    EXPECT_EQ(library.get("growl"), nullptr);
    ASSERT_EQ(log.errors().size(), 1u) << log.joined();
    EXPECT_NE(log.errors()[0].find("no clip \"growl\""), std::string::npos);
}

// A browser fetches the songs after the start: a clip asked for meanwhile is a pending clip,
// the same one the scenes keep, filled in when its file comes; a clip that never comes is an
// error once nothing more is on its way.
TEST_F(LibraryTest, ClipsOfAPackageOnItsWayAreFilledInWhenItComes) {
    // The set of expected packages is global state. Ending the wait in a destructor covers a
    // failed ASSERT too, which leaves the test early.
    struct Expected { // whatever the test's end, later tests see nothing on its way
        Expected() { late_packages::expect("music"); }
        ~Expected() {
            // In a full run the test has announced the arrival itself by then, so the check keeps
            // it from being announced twice.
            if (late_packages::pending("music")) late_packages::arrived("music");
        }
    } expected;
    AudioLibrary library({root / "generated"});
    std::string error;
    AudioClipRef song = library.load("song", error);
    // While the package is awaited, a misspelt name cannot be told from a clip still to come, so
    // it gets a pending clip as well and no error yet.
    AudioClipRef typo = library.load("sogn", error);
    ASSERT_NE(song, nullptr) << error;
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_TRUE(song->pending);
    EXPECT_TRUE(song->samples.empty());
    EXPECT_EQ(song->name, "song");
    library.fillArrivedClips();
    EXPECT_TRUE(song->pending) << "nothing has come yet";
    testing_support::TestWorld tw;
    AudioSource& radio = tw.world().createObject("Radio").addComponent<AudioSource>();
    // Tries both ways to play, as a one-shot and as the source's own clip; neither may start a
    // voice or leave a Played record.
    radio.playOneShot(song);
    radio.setClip(song);
    radio.play();
    EXPECT_FALSE(radio.isPlaying());
    EXPECT_EQ(radio.oneShotsPlaying(), 0);
    EXPECT_TRUE(AudioSystem::of(tw.world())->recording()->events(AudioEvent::Kind::Played).empty())
        << "a clip still on its way is not heard (nor kept empty by the back end)";

    // The files must be in place before the arrival is announced, because the fill that follows
    // treats whatever it still cannot find as missing.
    write(root / "generated" / "song.wav", *testing_support::makeTone("song", 0.1f, 440, 8000));
    write(root / "generated" / "song.v2.wav", *testing_support::makeTone("song", 0.1f, 550, 8000));
    testing_support::LogCapture log;
    late_packages::arrived("music");
    // The arrival alone fills nothing; this call looks for the files of the pending clips and
    // settles each one, as filled or as an error.
    library.fillArrivedClips();
    EXPECT_FALSE(song->pending);
    // 0.1 s at 8000 Hz is 800 samples. They are read through the pointer obtained before the file
    // existed, so the clip was filled in place and its holders need no new one.
    EXPECT_EQ(song->samples.size(), 800u) << "the clip handed out earlier now sounds";
    EXPECT_EQ(song->variants.size(), 1u) << "with its takes";
    EXPECT_EQ(library.load("song", error), song) << "the same clip, not a second copy";
    radio.play();
    EXPECT_TRUE(radio.isPlaying()) << "once in, it plays";
    // The misspelt clip is reported to the log because whoever asked for it got a clip long ago
    // and no caller is left to take the error.
    ASSERT_EQ(log.errors().size(), 1u) << log.joined();
    EXPECT_NE(log.errors()[0].find("no clip \"sogn\""), std::string::npos) << log.joined();
    EXPECT_FALSE(typo->pending) << "no longer waited for";
    // The handed-out clip stays valid for its holder, empty and no longer pending, but a new
    // request for the name now fails like that of any missing clip.
    EXPECT_EQ(library.load("sogn", error), nullptr);
    EXPECT_NE(error.find("no clip \"sogn\""), std::string::npos) << error;
    EXPECT_EQ(library.load("other", error), nullptr) << "with nothing on its way a missing clip is an error at once";
}

// A browser decodes a late package's Vorbis files itself and hands the samples over: loading
// such a file takes them (the file is not decoded again, here it could not be), once; a shape
// no clip has is refused, and a file with nothing handed over is decoded as ever.
TEST_F(LibraryTest, SamplesDecodedElsewhereAreTakenInsteadOfTheFile) {
    // Handed-over samples wait in a global store, so they are cleared however the test ends and
    // cannot reach a later one.
    struct Cleared {
        ~Cleared() { decoded_clips::clear(); }
    } cleared;
    const std::filesystem::path song = root / "generated" / "song.ogg";
    // The file must exist for the search to find it, while its text cannot be decoded, so a
    // successful load proves that the samples came from the store.
    std::ofstream(song) << "the browser decoded this, not us";
    const AudioClip ramp = stereoRamp();
    // The extra "." spells the same file differently from the library's own path, so the two match
    // only if paths are normalised. The size counts samples over both channels, 200 here, not
    // frames.
    std::int16_t* room = decoded_clips::prepare(root / "generated" / "." / "song.ogg", ramp.sampleRate, ramp.channels,
                                                ramp.samples.size());
    ASSERT_NE(room, nullptr);
    std::copy(ramp.samples.begin(), ramp.samples.end(), room);
    // In turn: no sample rate, three channels, no channels, no samples, and 7 samples, which do
    // not divide into stereo frames.
    const struct {
        int rate, channels;
        std::size_t samples;
    } refused[] = {{0, 1, 10}, {22050, 3, 30}, {22050, 0, 10}, {22050, 2, 0}, {22050, 2, 7}};
    for (const auto& r : refused)
        EXPECT_EQ(decoded_clips::prepare(root / "x.ogg", r.rate, r.channels, r.samples), nullptr)
            << r.rate << " Hz, " << r.channels << " channels, " << r.samples << " samples";
    // Just the song waits: a refused request leaves no entry behind.
    EXPECT_EQ(decoded_clips::waiting(), 1u);

    write(root / "generated" / "hum.wav", *testing_support::makeTone("hum", 0.1f, 440, 8000));
    AudioLibrary library({root / "content", root / "generated"});
    std::string error;
    AudioClipRef clip = library.load("song", error);
    ASSERT_NE(clip, nullptr) << error;
    EXPECT_EQ(clip->name, "song");
    EXPECT_EQ(clip->sampleRate, ramp.sampleRate);
    EXPECT_EQ(clip->channels, 2);
    EXPECT_EQ(clip->samples, ramp.samples);
    EXPECT_EQ(decoded_clips::waiting(), 0u) << "taken, not kept twice";
    AudioClipRef hum = library.load("hum", error);
    ASSERT_NE(hum, nullptr) << error;
    EXPECT_EQ(hum->samples.size(), 800u) << "a file with nothing handed over is read as ever";

    // A new library is needed because the first one would answer from its cache. With the samples
    // already taken, this one has to decode the text file and fails.
    AudioLibrary again({root / "generated"});
    EXPECT_EQ(again.load("song", error), nullptr) << "a second load decodes the file itself";
    EXPECT_NE(error.find("song.ogg: "), std::string::npos) << error;
}

TEST(ClipFields, BadClipsAreLoadErrorsNamingFileLineAndField) {
    testing_support::TestWorld tw(testing_support::fixturePath("audio"));
    std::vector<LoadError> listErrors;
    ASSERT_TRUE(tw.scenes().readBuildList(listErrors)) << joinErrors(listErrors);
    struct Case {
        const char* scene;
        // The errors in the order they are reported, each with file, line, object, component and
        // field. CorruptClip expects two, since a bad field does not end the build and a clip that
        // failed once is reported again where it is next used.
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"MissingClip",
         {"MissingClip.scene.json:6: object \"Door\" component \"AudioSource\" field \"clip\": no clip "
          "\"door_that_was_never_made\""}},
        {"CorruptClip",
         {"CorruptClip.scene.json:5: object \"Radio\" component \"ClipList\" field \"clips[1]\": clip \"broken\": ",
          "CorruptClip.scene.json:6: object \"Radio\" component \"AudioSource\" field \"clip\": clip \"broken\": "}},
        {"WrongType",
         {"WrongType.scene.json:3: object \"Radio\" component \"AudioSource\" field \"clip\": expected an audio "
          "clip name (a string) or null, got the number 7"}},
        {"BadRoom",
         {"BadRoom.scene.json:3: object \"Cave\" component \"ReverbZone\" field \"preset\": expected one of none, "
          "cell, small_room, corridor, lab_room, cold_store, hall, arena"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        std::vector<LoadError> errors;
        EXPECT_FALSE(tw.scenes().build(c.scene, errors).has_value());
        // An ASSERT, because the loop below uses the same index for both lists and would run past
        // the shorter one.
        ASSERT_EQ(errors.size(), c.errors.size()) << joinErrors(errors);
        for (std::size_t i = 0; i < errors.size(); ++i) {
            EXPECT_NE(errors[i].text().find(c.errors[i]), std::string::npos) << errors[i].text();
            if (std::string(c.scene) == "CorruptClip") {
                EXPECT_NE(errors[i].text().find("broken.wav: truncated"), std::string::npos) << errors[i].text();
            }
        }
    }
    // The game goes on: a failed background load leaves the world running.
    testing_support::LogCapture log;
    // The same broken scene once more, this time off the main path: the load must finish, report
    // failure and log the reason.
    auto op = tw.scenes().loadInBackground("CorruptClip");
    EXPECT_TRUE(waitForLoad(tw, *op));
    EXPECT_FALSE(op->succeeded());
    EXPECT_TRUE(log.contains("broken.wav: truncated"));
    // These frames check nothing by value; the world just has to keep running after the failed
    // load.
    tw.run().frames(2);
}

TEST(ClipFields, ClipsOfABackgroundLoadArriveDecoded) {
    testing_support::TestWorld tw(testing_support::fixturePath("audio"));
    AudioLibrary& library = AudioSystem::of(tw.world())->library();
    // The cache has to start empty for the count at the end to speak of this scene's clips alone.
    EXPECT_EQ(library.cachedCount(), 0u);
    std::vector<LoadError> listErrors;
    ASSERT_TRUE(tw.scenes().readBuildList(listErrors)) << joinErrors(listErrors);
    auto op = tw.scenes().loadInBackground("Clips");
    ASSERT_TRUE(waitForLoad(tw, *op));
    ASSERT_TRUE(op->succeeded());
    tw.run().frames(1);
    GameObject* jukebox = tw.world().findByName("Jukebox");
    ASSERT_NE(jukebox, nullptr);
    const auto& clips = jukebox->getComponent<ClipList>().clips;
    ASSERT_EQ(clips.size(), 3u);
    ASSERT_NE(clips[0], nullptr);
    ASSERT_NE(clips[1], nullptr);
    EXPECT_EQ(clips[2], nullptr) << "null is no clip";
    EXPECT_EQ(clips[1]->channels, 2);
    EXPECT_EQ(clips[1]->sampleRate, 11025);
    EXPECT_NEAR(clips[1]->length(), 0.5, 1e-3);
    std::string error;
    // Equal pointers show that the scene and the library share one clip, so this load answers from
    // the cache and does not raise the count below.
    EXPECT_EQ(library.load("beep", error), clips[0]) << "the library's own copy";
    const AudioClipRef& tone = jukebox->getComponent<AudioSource>().clip();
    ASSERT_NE(tone, nullptr);
    EXPECT_EQ(tone->name, "tone") << "found as tone.ogg";
    // The list's two clips and the source's tone; the null entry adds nothing.
    EXPECT_EQ(library.cachedCount(), 3u);
}

} // namespace
