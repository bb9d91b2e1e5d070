// sound_gen: renders one sound recipe (JSON, content/sounds/*.json) to a 16-bit WAV file.
// Deterministic: the same recipe gives the same bytes. docs/audio.md describes the format.
//
//   sound_gen <recipe.json> <out.wav> [--report]

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "limiter.h"
#include "loudness.h"

namespace {

using json = nlohmann::json;
constexpr double kPi = std::numbers::pi;

// --- errors that name where in the recipe they are

struct RecipeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws a RecipeError whose text starts with the place in the recipe, as in "voices[2].freq:
// expected [from, to]"; main() catches it and prints it. [[noreturn]] lets callers use it as the
// last branch of a check without returning a value after it.
[[noreturn]] void fail(const std::string& where, const std::string& what) { throw RecipeError(where + ": " + what); }

// --- a small deterministic random source (xorshift64*)

class Random {
public:
    // The multiply and add spread neighbouring seeds such as 1 and 2 far apart in state. An
    // all-zero state would make the shifts in next() yield zero for good, hence the replacement by
    // 1.
    explicit Random(std::uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {
        if (m_state == 0) m_state = 1;
    }
    double next() { // -1..1
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        // The shift keeps the top 53 bits, as many as a double holds exactly. Dividing by 2^52
        // gives 0 up to just under 2, so the result covers -1 inclusive to 1 exclusive.
        return double((m_state * 0x2545F4914F6CDD1Dull) >> 11) / double(1ull << 52) - 1.0;
    }

private:
    // Advanced by each next(), so the order of calls is part of the output: an extra draw anywhere
    // changes what follows it in that stream.
    std::uint64_t m_state;
};

// --- recipe values

struct Range { // a value that may sweep from `from` to `to` over a sound (exponentially)
    double from = 0, to = 0;
    // Equal ratios in equal times, as pitch is heard: 200 to 800 passes 400 at t = 0.5. A ratio
    // needs both ends above zero, so with an end at or below zero the sweep is linear instead: 0
    // to 1000 passes 500.
    double at(double t) const { // t in 0..1
        if (from == to || from <= 0 || to <= 0) return from + (to - from) * t;
        return from * std::pow(to / from, t);
    }
};

// Times are in seconds and levels run 0..1. The gate is how long the note is held; the release
// comes after it, which is why renderVoice() makes a voice last gate plus release.
struct Envelope {
    double attack = 0.005, decay = 0.05, sustain = 1, release = 0.05, curve = 1;
    // Attack, decay and sustain while the gate is open.
    double held(double t) const {
        // Linear from 0 to 1. With an attack of 0 this branch is not entered for t >= 0, so the
        // division does not happen; the decay line below works the same way.
        if (t < attack) return t / attack;
        if (t < attack + decay) return 1 - (1 - sustain) * (t - attack) / decay;
        return sustain;
    }
    double at(double t, double gate) const {
        // Time in held() stops at the gate, which freezes the level there. With attack 0.1 and
        // gate 0.05 the note has reached 0.5, and the release falls from 0.5 rather than from the
        // sustain level.
        double v = held(std::min(t, gate));
        // Released from wherever the note was when its gate closed.
        if (t > gate) v *= release > 0 ? std::max(0.0, 1 - (t - gate) / release) : 0.0;
        // An exponent over the whole 0..1 shape: 0 and 1 stay put, while a curve of 2 turns 0.5
        // into 0.25, giving a slower start and a quicker fall.
        return curve == 1 ? v : std::pow(v, curve);
    }
};

// The cutoff is in Hz and sweeps over the whole life of the voice, release included. With type
// None renderVoice() skips the filter altogether.
struct Filter {
    enum class Type { None, Low, High, Band } type = Type::None;
    Range cutoff{1000, 1000};
    double q = 0.707;
};

// One sound source with its settings. readVoiceFields() overwrites just the fields a recipe names,
// so the initial values here are the recipe format's defaults. Notes of music become voices too,
// copied from their instrument.
struct Voice {
    std::string where;
    std::string wave = "sine";
    double at = 0;
    double length = -1; // gate, seconds; < 0: to the end of the sound
    Range freq{440, 440};
    double gain = 0.5, pan = 0;
    Envelope env;
    Filter filter;
    // Rates are in Hz, and a rate of 0 turns the effect off. Vibrato depth is a fraction of the
    // frequency, so 0.02 swings it 2% each way; tremolo depth is the share of the level taken away
    // at the lowest point.
    double vibratoRate = 0, vibratoDepth = 0;
    double tremoloRate = 0, tremoloDepth = 0;
    double detune = 0; // cents between the outer unison copies
    int unison = 1;
    double pulseWidth = 0.5;
    double drive = 0;
    double fmRatio = 0, fmIndex = 0;
    // Modulation index in radians of phase, swept over the voice like the pitch. It has an effect
    // only when fmRatio is above 0.
    Range fmIndexRange{0, 0};
    // The voice is played repeatCount times, starting repeatEvery seconds apart. Pitch and gain
    // factors compound: with repeatPitch 0.5 the third play runs at 0.25 of the original
    // frequency.
    int repeatCount = 1;
    double repeatEvery = 0, repeatPitch = 1, repeatGain = 1;
    std::uint64_t seed = 1;
};

// A whole recipe after checking, as render() takes it. A negative length means none was given, and
// render() then works it out from the voices.
struct Recipe {
    int rate = 44100;
    int channels = 1;
    double length = -1;
    std::string loudnessClass;
    double loudness = 0;     // LUFS the clip is normalised to
    bool integrated = false; // loudness over the whole clip (loops) or of its loudest 400 ms
    bool limited = false;    // a limiter may take its peaks down to reach the loudness
    bool loop = false;
    std::uint64_t seed = 1;
    std::vector<Voice> voices;
    // A mix of 0 disables the echo or the reverb, along with the extra tail render() reserves for
    // it.
    double echoDelay = 0, echoFeedback = 0, echoMix = 0;
    double reverbSize = 0, reverbDamp = 0.4, reverbMix = 0;
    double drive = 0;
    double fadeOut = 0.01;
};

// --- reading a recipe

// Beyond this nothing in a sound makes sense, and sample arithmetic on it overflows.
constexpr double kMaxRecipeNumber = 1e6;
// The error text in seconds() spells this limit out, so the two have to change together.
constexpr double kMaxSoundSeconds = 600;

// Numbers of a recipe pass through here, which bounds them to a million either way. That is what
// makes the later casts to int fit, as for rate, unison and repeat counts.
double number(const json& j, const std::string& where) {
    if (!j.is_number()) fail(where, "expected a number, got " + j.dump());
    const double v = j.get<double>();
    if (!std::isfinite(v) || std::abs(v) > kMaxRecipeNumber)
        fail(where, "the number " + j.dump() + " is out of range (-1000000 to 1000000)");
    return v;
}

double seconds(const json& j, const std::string& where) {
    const double v = number(j, where);
    if (v < 0 || v > kMaxSoundSeconds) fail(where, "expected seconds from 0 to 600, got " + j.dump());
    return v;
}

// Counts semitones from A4 and raises 2 to a twelfth of that. Octaves change at C, hence the
// negative offsets for C to G: C3 is -9 - 12 = -21 semitones, about 130.8 Hz, and Bb4 is 2 - 1 =
// 1, about 466.2 Hz.
double noteFrequency(const std::string& name, const std::string& where) {
    // "A4" = 440 Hz; names C D E F G A B, then # or b, then the octave.
    static const std::map<char, int> semis{{'C', -9}, {'D', -7}, {'E', -5}, {'F', -4}, {'G', -2}, {'A', 0}, {'B', 2}};
    if (name.size() < 2 || !semis.count(name[0])) fail(where, "\"" + name + "\" is not a note (like C3, F#2, Bb4)");
    int semitone = semis.at(name[0]);
    std::size_t i = 1;
    // Note letters are upper case, so a lower-case b in second place can only be a flat and does
    // not clash with the note B.
    if (name[i] == '#') ++semitone, ++i;
    else if (name[i] == 'b') --semitone, ++i;
    if (i >= name.size()) fail(where, "\"" + name + "\" has no octave");
    int octave = 0;
    try {
        std::size_t used = 0;
        octave = std::stoi(name.substr(i), &used);
        // std::stoi stops at the first character that is no digit, so "C4x" would pass as C4
        // without this check. The throw lands in the catch below, together with the errors of stoi
        // itself.
        if (used != name.size() - i) throw std::invalid_argument("octave");
    } catch (const std::exception&) {
        fail(where, "\"" + name + "\" has no octave");
    }
    return 440.0 * std::pow(2.0, (semitone + 12 * (octave - 4)) / 12.0);
}

// Takes a pair [from, to], a note name or a plain number. The last two give a range with equal
// ends, which Range::at() returns unchanged at any t. Inside a pair only numbers are accepted, not
// note names.
Range range(const json& j, const std::string& where) {
    if (j.is_array()) {
        if (j.size() != 2) fail(where, "expected [from, to]");
        return {number(j[0], where + "[0]"), number(j[1], where + "[1]")};
    }
    if (j.is_string()) {
        const double f = noteFrequency(j.get<std::string>(), where);
        return {f, f};
    }
    const double v = number(j, where);
    return {v, v};
}

// Rejects unknown fields so that a misspelt name stops the build instead of silently leaving a
// default in place. It also establishes that j is an object, which the contains() and value()
// lookups after it count on.
void checkKeys(const json& j, const std::string& where, std::initializer_list<const char*> known) {
    if (!j.is_object()) fail(where, "expected an object");
    for (const auto& [key, value] : j.items()) {
        bool ok = false;
        for (const char* k : known) ok = ok || key == k;
        if (!ok) fail(where + "." + key, "unknown field");
    }
}

// The synthesis tests these names again: renderVoice() picks the noises out and wave() the rest. A
// name added here without a branch there would sound as a pulse, the fallback of wave().
const std::vector<std::string> kWaves{"sine", "triangle", "saw", "square", "pulse", "noise", "pink", "brown"};

// Fields of a voice; an instrument is the same without the timing.
void readVoiceFields(const json& j, Voice& v, const std::string& where) {
    // Fields missing from the JSON leave v as the caller set it up, so the seed and place that
    // readRecipe() fills in beforehand survive unless the recipe overrides them.
    checkKeys(j, where, {"comment", "wave", "at", "length", "freq", "note", "gain", "pan", "env", "filter", "vibrato",
                         "tremolo", "detune", "unison", "pulseWidth", "drive", "fm", "repeat", "seed"});
    if (j.contains("wave")) {
        v.wave = j["wave"].is_string() ? j["wave"].get<std::string>() : "";
        if (std::find(kWaves.begin(), kWaves.end(), v.wave) == kWaves.end())
            fail(where + ".wave", "unknown wave " + j["wave"].dump() +
                                      " (sine, triangle, saw, square, pulse, noise, pink, brown)");
    }
    if (j.contains("at")) v.at = seconds(j["at"], where + ".at");
    if (j.contains("length")) v.length = seconds(j["length"], where + ".length");
    if (j.contains("freq")) v.freq = range(j["freq"], where + ".freq");
    // Both fields go through range() and accept the same values; read second, "note" wins when a
    // recipe gives both.
    if (j.contains("note")) v.freq = range(j["note"], where + ".note");
    if (j.contains("gain")) v.gain = number(j["gain"], where + ".gain");
    if (j.contains("pan")) v.pan = std::clamp(number(j["pan"], where + ".pan"), -1.0, 1.0);
    if (j.contains("env")) {
        const json& e = j["env"];
        const std::string w = where + ".env";
        checkKeys(e, w, {"attack", "decay", "sustain", "release", "curve"});
        // The floor of 0.1 ms is about four samples at 44100 Hz, so even an attack of 0 rises over
        // a few samples instead of jumping, which would click.
        if (e.contains("attack")) v.env.attack = std::max(1e-4, number(e["attack"], w + ".attack"));
        if (e.contains("decay")) v.env.decay = std::max(1e-4, number(e["decay"], w + ".decay"));
        if (e.contains("sustain")) v.env.sustain = std::clamp(number(e["sustain"], w + ".sustain"), 0.0, 1.0);
        if (e.contains("release")) v.env.release = std::max(0.0, number(e["release"], w + ".release"));
        if (e.contains("curve")) v.env.curve = std::max(0.1, number(e["curve"], w + ".curve"));
    }
    if (j.contains("filter")) {
        const json& f = j["filter"];
        const std::string w = where + ".filter";
        checkKeys(f, w, {"type", "cutoff", "q"});
        const std::string type = f.value("type", "lowpass");
        if (type == "lowpass") v.filter.type = Filter::Type::Low;
        else if (type == "highpass") v.filter.type = Filter::Type::High;
        else if (type == "bandpass") v.filter.type = Filter::Type::Band;
        else fail(w + ".type", "unknown filter \"" + type + "\" (lowpass, highpass, bandpass)");
        if (f.contains("cutoff")) v.filter.cutoff = range(f["cutoff"], w + ".cutoff");
        // Svf::set() divides by q, so it must stay above zero.
        if (f.contains("q")) v.filter.q = std::max(0.1, number(f["q"], w + ".q"));
    }
    // Reads a {rate, depth} object into two fields. When the key is absent both keep their zero
    // defaults; when just one part is absent that part becomes 0, and a missing rate leaves the
    // effect off.
    auto pair = [&](const char* key, double& rate, double& depth) {
        if (!j.contains(key)) return;
        const std::string w = where + "." + key;
        checkKeys(j[key], w, {"rate", "depth"});
        rate = number(j[key].value("rate", json(0)), w + ".rate");
        depth = number(j[key].value("depth", json(0)), w + ".depth");
    };
    pair("vibrato", v.vibratoRate, v.vibratoDepth);
    pair("tremolo", v.tremoloRate, v.tremoloDepth);
    if (j.contains("detune")) v.detune = number(j["detune"], where + ".detune");
    // The cast drops the fraction, so 2.9 means 2 copies. At least one copy is needed:
    // renderVoice() sizes its phase list by this and divides by its square root.
    if (j.contains("unison")) v.unison = std::clamp(int(number(j["unison"], where + ".unison")), 1, 8);
    // Keeps both halves of the cycle at 5% or more; at 0 or 1 the pulse would be a constant level
    // with no tone.
    if (j.contains("pulseWidth")) v.pulseWidth = std::clamp(number(j["pulseWidth"], where + ".pulseWidth"), 0.05, 0.95);
    if (j.contains("drive")) v.drive = std::max(0.0, number(j["drive"], where + ".drive"));
    if (j.contains("fm")) {
        const std::string w = where + ".fm";
        checkKeys(j["fm"], w, {"ratio", "index"});
        // An empty "fm" object already switches modulation on, with a modulator at the note's own
        // frequency and an index of 1. Without the object the ratio stays 0 and there is none.
        v.fmRatio = number(j["fm"].value("ratio", json(1)), w + ".ratio");
        v.fmIndexRange = range(j["fm"].value("index", json(1)), w + ".index");
    }
    if (j.contains("repeat")) {
        const std::string w = where + ".repeat";
        checkKeys(j["repeat"], w, {"count", "every", "pitch", "gain"});
        const json& r = j["repeat"];
        // The upper limit bounds the work, since each repeat is a full renderVoice() pass.
        v.repeatCount = std::clamp(int(number(r.value("count", json(1)), w + ".count")), 1, 256);
        v.repeatEvery = seconds(r.value("every", json(0)), w + ".every");
        v.repeatPitch = number(r.value("pitch", json(1)), w + ".pitch");
        v.repeatGain = number(r.value("gain", json(1)), w + ".gain");
    }
    if (j.contains("seed")) v.seed = std::uint64_t(number(j["seed"], where + ".seed"));
}

// Music: instruments play patterns of notes on a grid of steps; tracks chain patterns.
void readMusic(const json& m, Recipe& recipe, double& musicLength) {
    const std::string where = "music";
    checkKeys(m, where, {"comment", "bpm", "steps", "instruments", "patterns", "tracks"});
    const double bpm = number(m.value("bpm", json(60)), where + ".bpm");
    const double stepsPerBeat = number(m.value("steps", json(4)), where + ".steps");
    if (bpm <= 0 || stepsPerBeat <= 0) fail(where, "bpm and steps must be above 0");
    // Length of one grid step in seconds. At 120 bpm with 4 steps to the beat it is 60 / 120 / 4 =
    // 0.125.
    const double step = 60.0 / bpm / stepsPerBeat;

    // Instruments, patterns and tracks are read in this order because each refers by name to the
    // one before, and the names are checked while reading.
    std::map<std::string, Voice> instruments;
    if (m.contains("instruments"))
        for (const auto& [name, j] : m["instruments"].items()) {
            Voice v;
            readVoiceFields(j, v, where + ".instruments." + name);
            instruments[name] = v;
        }
    // A note's position and length, both in steps. The position counts from the start of its
    // pattern, and turns into seconds once a track places the pattern.
    struct Note {
        int step;
        int steps;
        std::vector<double> freqs; // empty: the instrument's own pitch
        double velocity;
    };
    struct Pattern {
        std::string instrument;
        // Length of the pattern, and while it is being read also the position of the next token.
        int steps = 0;
        double gain = 1;
        double transpose = 0; // semitones
        std::vector<Note> notes;
    };
    std::map<std::string, Pattern> patterns;
    if (m.contains("patterns"))
        for (const auto& [name, j] : m["patterns"].items()) {
            const std::string w = where + ".patterns." + name;
            checkKeys(j, w, {"comment", "instrument", "notes", "gain", "transpose"});
            Pattern p;
            p.instrument = j.value("instrument", "");
            if (!instruments.count(p.instrument)) fail(w + ".instrument", "no instrument \"" + p.instrument + "\"");
            if (j.contains("gain")) p.gain = number(j["gain"], w + ".gain");
            if (j.contains("transpose")) p.transpose = number(j["transpose"], w + ".transpose");
            if (!j.contains("notes") || !j["notes"].is_string()) fail(w + ".notes", "expected a string of notes");
            std::istringstream tokens(j["notes"].get<std::string>());
            std::string token;
            while (tokens >> token) {
                if (token == "|") continue; // bar lines for the reader
                if (token == "-") {
                    // A hold lengthens the last note only if that note reaches right up to this
                    // step. In "C4 - . -" the C4 lasts two steps; the second hold follows a rest,
                    // so it just passes time and the pattern is four steps long.
                    if (!p.notes.empty() && p.notes.back().step + p.notes.back().steps == p.steps) ++p.notes.back().steps;
                } else if (token != ".") {
                    Note n{p.steps, 1, {}, 1.0};
                    std::string body = token;
                    // An optional velocity follows a colon, as in "C4:0.5", and applies to the
                    // whole chord. It multiplies the gain later; without it the note has 1.
                    if (auto colon = body.find(':'); colon != std::string::npos) {
                        try {
                            n.velocity = std::stod(body.substr(colon + 1));
                        } catch (const std::exception&) {
                            fail(w + ".notes", "bad velocity in \"" + token + "\"");
                        }
                        body = body.substr(0, colon);
                    }
                    // "x" leaves freqs empty, which means the instrument's own pitch, as suits
                    // drums. Such hits are not transposed, since the transposition is applied to
                    // note names only.
                    if (body != "x") {
                        std::size_t start = 0;
                        // Splits a chord such as "C4+E4+G4" at the plus signs. The condition
                        // includes start == size so that a trailing plus yields one more, empty
                        // name, which noteFrequency() refuses instead of it being ignored.
                        while (start <= body.size()) {
                            const auto plus = body.find('+', start);
                            n.freqs.push_back(noteFrequency(body.substr(start, plus - start), w + ".notes") *
                                              std::pow(2.0, p.transpose / 12.0));
                            if (plus == std::string::npos) break;
                            start = plus + 1;
                        }
                    }
                    p.notes.push_back(n);
                }
                // Reached by notes, rests and holds alike: each takes one step, a chord as well.
                // Bar lines skip it through the continue above.
                ++p.steps;
            }
            patterns[name] = p;
        }
    int longest = 0;
    if (m.contains("tracks")) {
        int trackIndex = 0;
        for (const json& t : m["tracks"]) {
            const std::string w = where + ".tracks[" + std::to_string(trackIndex++) + "]";
            checkKeys(t, w, {"comment", "play", "repeat", "gain"});
            const int repeat = int(number(t.value("repeat", json(1)), w + ".repeat"));
            const double trackGain = number(t.value("gain", json(1)), w + ".gain");
            // Position in the track, in steps. It runs on through the repeats, so they follow one
            // another without a gap.
            int at = 0;
            for (int r = 0; r < repeat; ++r)
                for (const json& entry : t.value("play", json::array())) {
                    const std::string name = entry.is_string() ? entry.get<std::string>() : "";
                    // "rest:8" moves the track on by 8 steps without playing anything.
                    if (name.rfind("rest:", 0) == 0) {
                        at += std::stoi(name.substr(5));
                        continue;
                    }
                    if (!patterns.count(name)) fail(w + ".play", "no pattern " + entry.dump());
                    const Pattern& p = patterns[name];
                    for (const Note& n : p.notes) {
                        // A copy, because the timing and gain set below belong to this note alone.
                        // The instrument is known to exist: the pattern was refused earlier if it
                        // named an unknown one.
                        Voice base = instruments[p.instrument];
                        base.at = (at + n.step) * step;
                        base.length = n.steps * step;
                        base.gain *= p.gain * trackGain * n.velocity;
                        base.where = w + " " + name;
                        // Seeding from the index of the voice gives each note its own noise and
                        // starting phases while the render stays repeatable. Adding a note
                        // therefore shifts the seeds of the notes placed after it.
                        base.seed = recipe.seed * 7919 + std::uint64_t(recipe.voices.size());
                        if (n.freqs.empty()) {
                            recipe.voices.push_back(base);
                        } else {
                            // Keeps the power of a chord near that of a single note: four notes
                            // each play at half the gain.
                            base.gain /= std::sqrt(double(n.freqs.size()));
                            for (double f : n.freqs) {
                                Voice v = base;
                                // The note sets the start pitch and the instrument's sweep is kept
                                // as a ratio. An instrument going from 880 to 440 Hz, played at
                                // 220, goes down to 110. A start of 0 or less has no usable ratio,
                                // so the pitch then stays level.
                                const double ratio = v.freq.from > 0 ? v.freq.to / v.freq.from : 1;
                                v.freq = {f, f * ratio};
                                v.seed = recipe.seed * 7919 + std::uint64_t(recipe.voices.size());
                                recipe.voices.push_back(v);
                            }
                        }
                    }
                    // Moves on by the full pattern, trailing rests included, so the next pattern
                    // starts on the grid and not at the end of the last note.
                    at += p.steps;
                }
            longest = std::max(longest, at);
        }
    }
    // The longest track decides. Note releases are not counted, as they ring past this point into
    // the tail that render() trims or wraps.
    musicLength = longest * step;
}

// Every clip is normalised to its class's loudness, the true peak never above kTruePeakCeiling.
// docs/audio.md has the table and why each class sits where it does.
struct LoudnessClass {
    const char* name;
    double lufs;
    bool integrated; // loops are measured whole; one-shots by their loudest 400 ms
    bool limited;    // may be limited to reach the target; others keep their transients
};
constexpr LoudnessClass kLoudnessClasses[] = {
    {"music", -16, true, true},      {"ambience", -20, true, true}, {"stings", -14, false, false},
    {"weapons", -13, false, false},  {"creatures", -17, false, false}, {"world", -20, false, false},
    {"ui", -21, false, false},       {"footsteps", -17, false, true},
};
constexpr double kTruePeakCeiling = -1.0; // dBTP

// Returns an entry of the constant table, valid for the whole run, or null for an unknown name,
// which readRecipe() reports with the list of known ones.
const LoudnessClass* loudnessClass(const std::string& name) {
    for (const LoudnessClass& c : kLoudnessClasses)
        if (name == c.name) return &c;
    return nullptr;
}

std::string loudnessClassNames() {
    std::string names;
    for (const LoudnessClass& c : kLoudnessClasses) names += std::string(names.empty() ? "" : ", ") + c.name;
    return names;
}

// Checks the recipe and fills in what derives from other fields. The order matters: the seed is
// read before the voices and the music, because their own seeds are computed from it, and the
// length is settled after the music is known.
Recipe readRecipe(const json& j) {
    Recipe r;
    checkKeys(j, "recipe", {"comment", "rate", "channels", "length", "class", "loudness", "loop", "seed", "voices",
                            "music", "echo", "reverb", "drive", "fadeOut"});
    if (j.contains("rate")) r.rate = int(number(j["rate"], "rate"));
    if (r.rate < 8000 || r.rate > 96000) fail("rate", "expected 8000..96000 Hz");
    if (j.contains("channels")) r.channels = int(number(j["channels"], "channels"));
    if (r.channels != 1 && r.channels != 2) fail("channels", "expected 1 or 2");
    if (j.contains("length")) r.length = seconds(j["length"], "length");
    if (j.contains("loop")) r.loop = j["loop"].get<bool>();
    if (j.contains("seed")) r.seed = std::uint64_t(number(j["seed"], "seed"));
    if (j.contains("drive")) r.drive = number(j["drive"], "drive");
    if (j.contains("fadeOut")) r.fadeOut = seconds(j["fadeOut"], "fadeOut");
    if (j.contains("voices")) {
        if (!j["voices"].is_array()) fail("voices", "expected a list");
        for (std::size_t i = 0; i < j["voices"].size(); ++i) {
            Voice v;
            v.where = "voices[" + std::to_string(i) + "]";
            // Set before the fields are read, so it acts as a default that an explicit "seed"
            // replaces. Adding the index keeps voices of one recipe from sharing noise.
            v.seed = r.seed * 104729 + i;
            readVoiceFields(j["voices"][i], v, v.where);
            r.voices.push_back(v);
        }
    }
    double musicLength = 0;
    if (j.contains("music")) readMusic(j["music"], r, musicLength);
    if (j.contains("echo")) {
        checkKeys(j["echo"], "echo", {"delay", "feedback", "mix"});
        r.echoDelay = seconds(j["echo"].value("delay", json(0.3)), "echo.delay");
        // Held under 1 so that the repeats die away. render() also divides by the logarithm of the
        // feedback to find the echo's tail, and that logarithm is 0 at 1.
        r.echoFeedback = std::clamp(number(j["echo"].value("feedback", json(0.3)), "echo.feedback"), 0.0, 0.95);
        r.echoMix = number(j["echo"].value("mix", json(0.3)), "echo.mix");
    }
    if (j.contains("reverb")) {
        checkKeys(j["reverb"], "reverb", {"size", "damp", "mix"});
        r.reverbSize = std::clamp(number(j["reverb"].value("size", json(0.5)), "reverb.size"), 0.0, 1.0);
        r.reverbDamp = std::clamp(number(j["reverb"].value("damp", json(0.4)), "reverb.damp"), 0.0, 1.0);
        r.reverbMix = number(j["reverb"].value("mix", json(0.3)), "reverb.mix");
    }
    // An explicit length wins over the music's. If neither exists the length stays negative and
    // render() derives it from the voices.
    if (r.length < 0 && musicLength > 0) r.length = musicLength;
    if (r.voices.empty()) fail("recipe", "no voices and no music: nothing to render");
    const LoudnessClass* kind = loudnessClass(j.value("class", json()).is_string() ? j["class"].get<std::string>() : "");
    if (!kind) fail("class", "expected the clip's class: " + loudnessClassNames());
    r.loudnessClass = kind->name;
    r.loudness = j.contains("loudness") ? number(j["loudness"], "loudness") : kind->lufs;
    // The levels in the class table all lie inside this range, so only a loudness from the recipe
    // can fail here, and the message can count on j["loudness"] being present. A table entry
    // outside the range would break that.
    if (r.loudness > -6 || r.loudness < -40) fail("loudness", "expected -40 to -6 LUFS, got " + j["loudness"].dump());
    r.integrated = kind->integrated;
    r.limited = kind->limited;
    return r;
}

// --- rendering

// Topology-preserving state-variable filter: stable under fast cutoff sweeps.
class Svf {
public:
    // Computes coefficients only and leaves the two state values alone, so the cutoff can move in
    // the middle of a sound without a jump. The clamp at 0.45 of the rate keeps the tangent
    // finite, as it grows without bound toward half the rate. Call this before the first run().
    void set(double cutoff, double q, int rate) {
        const double g = std::tan(kPi * std::clamp(cutoff, 10.0, rate * 0.45) / rate);
        // Damping is the inverse of q: a high q damps little and rings at the cutoff.
        m_k = 1 / q;
        m_a1 = 1 / (1 + g * (g + m_k));
        m_a2 = g * m_a1;
        m_a3 = g * m_a2;
    }
    // One step yields all three responses: v1 is the band-pass and v2 the low-pass, while the
    // high-pass is what remains of the input after taking both away, the band scaled by the
    // damping. The state advances by one sample per call, so each channel of audio needs its own
    // filter.
    double run(double x, Filter::Type type) {
        const double v3 = x - m_ic2;
        const double v1 = m_a1 * m_ic1 + m_a2 * v3;
        const double v2 = m_ic2 + m_a2 * m_ic1 + m_a3 * v3;
        // Trapezoidal integration: the state moves to twice the new output less the old state.
        // Both updates come after v1 and v2 are computed, as these need the old values.
        m_ic1 = 2 * v1 - m_ic1;
        m_ic2 = 2 * v2 - m_ic2;
        switch (type) {
        case Filter::Type::Low: return v2;
        case Filter::Type::Band: return v1;
        case Filter::Type::High: return x - m_k * v1 - v2;
        case Filter::Type::None: break;
        }
        return x;
    }

private:
    double m_k = 1, m_a1 = 0, m_a2 = 0, m_a3 = 0, m_ic1 = 0, m_ic2 = 0;
};

// Phase is counted in cycles, not radians, and any value will do: taking off the floor folds even
// a negative phase, which modulation can cause, into 0..1. The triangle runs from -1 at 0 up to 1
// at 0.5 and back.
double wave(const std::string& w, double phase, double pulseWidth) {
    const double p = phase - std::floor(phase);
    if (w == "sine") return std::sin(2 * kPi * p);
    if (w == "triangle") return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
    if (w == "saw") return 2 * p - 1;
    if (w == "square") return p < 0.5 ? 1 : -1;
    return p < pulseWidth ? 1 : -1; // pulse
}

// Renders one play of a voice and adds it to what is already in the buffers, so voices can come in
// any order. Pitch and gainScale are the compounded factors of the repeat; the seed fixes both the
// noise and the starting phases.
void renderVoice(const Voice& v, const Recipe& r, std::vector<double>& left, std::vector<double>& right,
                 double repeatOffset, double pitch, double gainScale, std::uint64_t seed) {
    // A voice without a length is held until the recipe's end and its release rings beyond. In a 2
    // s sound, starting at 0.5 with a release of 0.05, the gate is 1.5 and the total 1.55.
    const double total = (v.length < 0 ? r.length - v.at - repeatOffset : v.length) + v.env.release;
    const double gate = v.length < 0 ? total - v.env.release : v.length;
    if (total <= 0) return;
    const auto start = std::int64_t(std::llround((v.at + repeatOffset) * r.rate));
    const auto count = std::int64_t(total * r.rate);
    // Late releases may reach past the tail render() set aside. Both sides grow together, since
    // later stages index right by the size of left.
    if (start + count > std::int64_t(left.size())) {
        left.resize(std::size_t(start + count), 0);
        right.resize(std::size_t(start + count), 0);
    }
    const bool noise = v.wave == "noise" || v.wave == "pink" || v.wave == "brown";
    // Constant-power panning: the squares of the two gains add up to 1. Pan -1 gives 1 and 0, and
    // the centre gives 0.707 on each side.
    const double panL = std::cos((v.pan + 1) * kPi / 4), panR = std::sin((v.pan + 1) * kPi / 4);
    Random random(seed);
    std::vector<double> phases(std::size_t(v.unison));
    // Maps the -1..1 draw to a start phase within one cycle. Separate phases keep unison copies
    // from starting in step and adding up to one peak.
    for (double& ph : phases) ph = random.next() * 0.5 + 0.5;
    double fmPhase = 0;
    double pink[7] = {0, 0, 0, 0, 0, 0, 0};
    double brown = 0;
    Svf filter;
    const double unisonGain = 1 / std::sqrt(double(v.unison));
    for (std::int64_t i = 0; i < count; ++i) {
        const double t = double(i) / r.rate;
        // Progress through the whole voice, release included; the pitch, cutoff and modulation
        // sweeps all follow it.
        const double u = std::min(1.0, t / total);
        // Recomputing the coefficients every 8 samples saves a tangent on the others. Sample 0 is
        // among those that do, so the filter is set up before its first run().
        if (v.filter.type != Filter::Type::None && (i & 7) == 0) filter.set(v.filter.cutoff.at(u), v.filter.q, r.rate);
        double x = 0;
        if (noise) {
            const double white = random.next();
            if (v.wave == "noise") {
                x = white;
            } else if (v.wave == "pink") {
                // Paul Kellet's economy pink filter.
                pink[0] = 0.99886 * pink[0] + white * 0.0555179;
                pink[1] = 0.99332 * pink[1] + white * 0.0750759;
                pink[2] = 0.96900 * pink[2] + white * 0.1538520;
                pink[3] = 0.86650 * pink[3] + white * 0.3104856;
                pink[4] = 0.55000 * pink[4] + white * 0.5329522;
                pink[5] = -0.7616 * pink[5] - white * 0.0168980;
                x = (pink[0] + pink[1] + pink[2] + pink[3] + pink[4] + pink[5] + pink[6] + white * 0.5362) * 0.11;
                // Stored after the sum above has used it, so this term enters one sample late.
                pink[6] = white * 0.115926;
            } else {
                // A leaky sum of white noise. The division by 1.02 pulls it back toward zero, so
                // it stays within -1..1 where a plain sum would drift; the next line makes up for
                // the low level that results.
                brown = (brown + 0.02 * white) / 1.02;
                x = brown * 3.5;
            }
        } else {
            double f = v.freq.at(u) * pitch;
            if (v.vibratoRate > 0) f *= 1 + v.vibratoDepth * std::sin(2 * kPi * v.vibratoRate * t);
            const double fmIndex = v.fmIndexRange.at(u);
            // The modulator follows the current pitch, sweep and vibrato included, so its ratio to
            // the carrier and with it the timbre hold while the note moves.
            const double fm = v.fmRatio > 0 ? fmIndex * std::sin(2 * kPi * fmPhase) : 0;
            // Phase is accumulated sample by sample instead of computed as frequency times t,
            // which would jump whenever the frequency changes. The carriers below do the same.
            fmPhase += f * v.fmRatio / r.rate;
            for (int k = 0; k < v.unison; ++k) {
                // Spreads the copies evenly around the pitch: three copies with a detune of 20 sit
                // at -10, 0 and +10 cents. A single copy is left out because the division would be
                // by zero.
                const double spread = v.unison > 1 ? (double(k) / (v.unison - 1) - 0.5) * v.detune : 0;
                const double fk = f * std::pow(2.0, spread / 1200);
                // The index is in radians and wave() counts cycles, hence the division by 2 pi.
                x += wave(v.wave, phases[std::size_t(k)] + fm / (2 * kPi), v.pulseWidth);
                phases[std::size_t(k)] += fk / r.rate;
                // Dropping whole cycles leaves the waveform as it is and keeps the number small
                // enough for precise fractions.
                if (phases[std::size_t(k)] > 1e6) phases[std::size_t(k)] -= std::floor(phases[std::size_t(k)]);
            }
            x *= unisonGain;
        }
        if (v.filter.type != Filter::Type::None) x = filter.run(x, v.filter.type);
        // Soft clipping, scaled so that an input of 1 still gives 1. It comes before the gain and
        // envelope, so the amount of distortion does not change as the note fades.
        if (v.drive > 0) x = std::tanh(x * (1 + v.drive)) / std::tanh(1 + v.drive);
        double amp = v.gain * gainScale * v.env.at(t, gate);
        // The factor swings between 1 and 1 - depth and starts at 1, so the onset of a note keeps
        // its full level.
        if (v.tremoloRate > 0) amp *= 1 - v.tremoloDepth * 0.5 * (1 - std::cos(2 * kPi * v.tremoloRate * t));
        left[std::size_t(start + i)] += x * amp * panL;
        right[std::size_t(start + i)] += x * amp * panR;
    }
}

// Freeverb-style room: parallel damped combs into series all-passes, per channel.
void reverb(std::vector<double>& left, std::vector<double>& right, const Recipe& r) {
    // Delay lengths in samples at 44100 Hz; scale converts them to the recipe's rate so the room
    // keeps its size. At the lowest permitted rate, 8000, the shortest is still 40 samples, so no
    // delay line is empty.
    const int combs[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    const int allpasses[] = {556, 441, 341, 225};
    const double scale = r.rate / 44100.0;
    // Between 0.7 and 0.98 for sizes 0 to 1. It has to stay below 1 or the combs would not decay.
    const double feedback = 0.7 + 0.28 * r.reverbSize;
    const double damp = r.reverbDamp;
    auto channel = [&](std::vector<double>& io, int spread) {
        std::vector<double> wet(io.size(), 0);
        for (int c : combs) {
            std::vector<double> line(std::size_t((c + spread) * scale), 0);
            std::size_t pos = 0;
            double store = 0;
            for (std::size_t i = 0; i < io.size(); ++i) {
                const double out = line[pos];
                // A one-pole low-pass inside the loop, so high frequencies fade faster with each
                // pass, as in a furnished room. A damp of 1 lets nothing back in and leaves a
                // single repeat.
                store = out * (1 - damp) + store * damp;
                // The small input factor offsets the build-up of eight combs that feed back and
                // are summed.
                line[pos] = io[i] * 0.015 + store * feedback;
                wet[i] += out;
                if (++pos == line.size()) pos = 0;
            }
        }
        for (int a : allpasses) {
            std::vector<double> line(std::size_t((a + spread) * scale), 0);
            std::size_t pos = 0;
            for (double& s : wet) {
                const double buffered = line[pos];
                // The line takes the incoming sample, so it must be written before s is replaced
                // by the output on the next statement.
                line[pos] = s + buffered * 0.5;
                s = buffered - s;
                if (++pos == line.size()) pos = 0;
            }
        }
        for (std::size_t i = 0; i < io.size(); ++i) io[i] += wet[i] * r.reverbMix;
    };
    channel(left, 0);
    // The longer delays make the right side differ from the left, which gives the room its width.
    channel(right, 23);
}

void echo(std::vector<double>& left, std::vector<double>& right, const Recipe& r) {
    const auto delay = std::size_t(r.echoDelay * r.rate);
    // A delay shorter than one sample has no line to read from.
    if (delay == 0) return;
    std::vector<double> dl(delay, 0), dr(delay, 0);
    std::size_t pos = 0;
    for (std::size_t i = 0; i < left.size(); ++i) {
        // Ping-pong: each repeat crosses to the other side.
        const double outL = dr[pos], outR = dl[pos];
        dl[pos] = left[i] + outL * r.echoFeedback;
        dr[pos] = right[i] + outR * r.echoFeedback;
        left[i] += outL * r.echoMix;
        right[i] += outR * r.echoMix;
        if (++pos == delay) pos = 0;
    }
}

// The finished clip with the figures for the report. Samples are interleaved, left first. Peak and
// rms are taken before rounding to 16 bits, lufs and truePeakDb after it.
struct Rendered {
    std::vector<std::int16_t> samples;
    double peak = 0, rms = 0;
    int clipped = 0;
    double lufs = 0, truePeakDb = 0;
    bool peakLimited = false; // the true-peak ceiling, not the loudness target, set the gain
};

// Mono passes no right channel. render() has copied the mix to both sides by then, and measuring
// both would count it twice.
double measureLoudness(const std::vector<double>& left, const std::vector<double>& right, const Recipe& r) {
    const soundgen::Channels s{&left, r.channels == 2 ? &right : nullptr, r.rate};
    return r.integrated ? soundgen::integratedLoudness(s) : soundgen::maxMomentaryLoudness(s);
}

// The gain that brings the clip to its loudness target with the true peak under the ceiling.
// Songs, room tones and footsteps are limited (at most kMaxLimitingDb) to reach it; other
// one-shots keep their transients and are held by the ceiling instead (`peakLimited`).
constexpr double kMaxLimitingDb = 6;

double normalise(std::vector<double>& left, std::vector<double>& right, const Recipe& r, bool& peakLimited) {
    auto truePeak = [&] { return soundgen::truePeakDb({&left, r.channels == 2 ? &right : nullptr, r.rate}); };
    // A little under the ceiling: rounding to 16 bits moves the peak by a hair.
    const double ceiling = kTruePeakCeiling - 0.05;
    // Two candidate gains, in dB. A clip at -20 LUFS aimed at -14 wants +6; if its true peak is -4
    // the ceiling of -1.05 allows +2.95. The smaller one wins unless the class may be limited.
    const double loudnessGainDb = r.loudness - measureLoudness(left, right, r);
    const double peakGainDb = ceiling - truePeak();
    peakLimited = peakGainDb < loudnessGainDb;
    if (!peakLimited || !r.limited) return std::pow(10.0, std::min(loudnessGainDb, peakGainDb) / 20);
    double gainDb = std::min(loudnessGainDb, peakGainDb + kMaxLimitingDb);
    // Each attempt starts from the untouched signal, because limiting what is already limited
    // would pile up its effect.
    const std::vector<double> dryLeft = left, dryRight = right;
    for (int attempt = 0; attempt < 3; ++attempt) {
        left = dryLeft;
        right = dryRight;
        const double g = std::pow(10.0, gainDb / 20);
        for (std::size_t i = 0; i < left.size(); ++i) left[i] *= g, right[i] *= g;
        // The sample ceiling sits under the true-peak one: the waveform between samples rises higher.
        soundgen::limitPeaks(left, r.channels == 2 ? &right : nullptr, r.rate, std::pow(10.0, (ceiling - 0.5) / 20), r.loop);
        // Limiting lowers the loudness as well as the peaks, so the result is measured again and
        // the shortfall added to the gain for the next attempt. It stops within 0.1 of the target
        // or once the permitted limiting is used up.
        const double shortBy = r.loudness - measureLoudness(left, right, r);
        if (std::fabs(shortBy) < 0.1 || gainDb >= peakGainDb + kMaxLimitingDb) break;
        gainDb = std::min(gainDb + shortBy, peakGainDb + kMaxLimitingDb);
    }
    // The meaning narrows here: true only if the target was still missed after limiting.
    peakLimited = std::fabs(r.loudness - measureLoudness(left, right, r)) > 0.1;
    // On this path the gain is already in the buffers, so what is returned is only a last trim, at
    // most 1, for a true peak left above the ceiling. On the early return above the buffers are
    // unchanged and the whole gain is returned.
    return std::pow(10.0, std::min(0.0, ceiling - truePeak()) / 20);
}

// Mixes the voices, adds echo and reverb, removes the offset, settles the ends, folds to mono,
// drives, normalises and rounds. Works on a copy of the recipe because the length may have to be
// filled in.
Rendered render(const Recipe& recipe) {
    Recipe r = recipe;
    double end = 0;
    for (const Voice& v : r.voices)
        if (v.length >= 0)
            end = std::max(end, v.at + (v.repeatCount - 1) * v.repeatEvery + v.length + v.env.release);
    if (r.length < 0) r.length = end;
    if (r.length <= 0) fail("length", "the sound has no length (give \"length\" or voices with lengths)");
    // Room for the effects to die away: 0.5 to 3 s of reverb, plus the echo repeats needed to fall
    // by 60 dB. A feedback of 0.3 takes about 5.7 repeats, so with a delay of 0.3 some 1.7 s. The
    // floor of 0.01 avoids the logarithm of zero.
    const double tail = (r.reverbMix > 0 ? 0.5 + 2.5 * r.reverbSize : 0) +
                        (r.echoMix > 0 ? r.echoDelay * std::log(0.001) / std::log(std::max(r.echoFeedback, 0.01)) : 0);
    const auto body = std::size_t(r.length * r.rate);
    std::vector<double> left(body + std::size_t(tail * r.rate), 0), right(left.size(), 0);
    for (std::size_t index = 0; index < r.voices.size(); ++index) {
        const Voice& v = r.voices[index];
        double pitch = 1, gain = 1;
        for (int k = 0; k < v.repeatCount; ++k) {
            // Each repeat has its own seed, so repeated noise hits are not exact copies of one
            // another.
            renderVoice(v, r, left, right, k * v.repeatEvery, pitch, gain, v.seed * 31 + std::uint64_t(k));
            pitch *= v.repeatPitch;
            gain *= v.repeatGain;
        }
    }
    // Echo goes first, so its repeats are heard in the room as well.
    if (r.echoMix > 0) echo(left, right, r);
    if (r.reverbMix > 0) reverb(left, right, r);
    // Remove any offset so the clip starts and ends at rest.
    double dcL = 0, dcR = 0;
    for (std::size_t i = 0; i < left.size(); ++i) {
        // A slow running average that is subtracted from the signal, in effect a high-pass at
        // about 3.5 Hz for 44100 Hz. It comes before the loop is wrapped and the end faded.
        dcL += (left[i] - dcL) * 0.0005;
        dcR += (right[i] - dcR) * 0.0005;
        left[i] -= dcL;
        right[i] -= dcR;
    }
    std::size_t frames = left.size();
    if (r.loop) {
        // The tail wraps onto the start, so the end runs into the beginning without a seam.
        for (std::size_t i = body; i < left.size(); ++i) {
            // The modulo lets a tail longer than the clip wrap several times: with a body of 1000
            // frames, frame 2300 is added to frame 300. A loop is neither trimmed nor faded, as
            // either would open a gap at the seam.
            left[(i - body) % body] += left[i];
            right[(i - body) % body] += right[i];
        }
        frames = body;
    } else {
        // Trim trailing silence below -66 dBFS of the loudest sample, but never below `length`.
        double peak = 1e-12;
        for (std::size_t i = 0; i < frames; ++i) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
        while (frames > body && std::max(std::fabs(left[frames - 1]), std::fabs(right[frames - 1])) < peak * 5e-4)
            --frames;
        // Capped at the clip's length, so a long fade on a short sound covers all of it without
        // running past the start.
        const auto fade = std::min(frames, std::size_t(r.fadeOut * r.rate));
        for (std::size_t i = 0; i < fade; ++i) {
            // Counts back from the end: the last frame is multiplied by 0, and the gain rises
            // toward the start of the fade.
            const double g = double(i) / double(fade);
            left[frames - 1 - i] *= g;
            right[frames - 1 - i] *= g;
        }
    }
    left.resize(frames);
    right.resize(frames);
    // Undoes the centre panning: 0.707 on each side sums to 1.414, and times 0.707 is 1 again.
    // Both sides get the result, so the stages below need no mono case.
    if (r.channels == 1)
        for (std::size_t i = 0; i < frames; ++i) left[i] = right[i] = (left[i] + right[i]) * std::sqrt(0.5);
    // Saturates the finished mix, so voices distort together. The level it leaves does not matter,
    // since normalising follows.
    if (r.drive > 0)
        for (std::size_t i = 0; i < frames; ++i) {
            left[i] = std::tanh(left[i] * (1 + r.drive));
            right[i] = std::tanh(right[i] * (1 + r.drive));
        }
    double peak = 0;
    for (std::size_t i = 0; i < frames; ++i) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    // Silence has no gain that would bring it to a loudness, so it must be caught before
    // normalise().
    if (peak <= 0) fail("recipe", "the sound is silent");
    Rendered out;
    // May rewrite left and right when the class is limited, so the samples are read from them only
    // afterwards, with the returned gain still to be applied.
    double gain = normalise(left, right, r, out.peakLimited);
    out.samples.reserve(frames * std::size_t(r.channels));
    double sum = 0;
    // The rounded samples as doubles, so the reported loudness and true peak describe what the
    // file holds.
    std::vector<double> finalLeft(frames), finalRight(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < r.channels; ++c) {
            const double s = (c == 0 ? left[i] : right[i]) * gain;
            const long q = std::lround(s * 32767);
            // Counts samples outside the 16-bit range for the report. A value of 1.0 gives 32767
            // and fits; 1.1 would give 36044. The clamp below must come before the narrowing cast,
            // which would otherwise turn a loud peak into one of the opposite sign.
            if (q > 32767 || q < -32768) ++out.clipped;
            out.samples.push_back(std::int16_t(std::clamp(q, -32768L, 32767L)));
            (c == 0 ? finalLeft : finalRight)[i] = double(out.samples.back()) / 32768;
            sum += s * s;
            out.peak = std::max(out.peak, std::fabs(s));
        }
    }
    out.lufs = measureLoudness(finalLeft, finalRight, r);
    out.truePeakDb = soundgen::truePeakDb({&finalLeft, r.channels == 2 ? &finalRight : nullptr, r.rate});
    out.rms = std::sqrt(sum / double(out.samples.size()));
    return out;
}

// Writes the low byte first, the order WAV requires, whatever the byte order of the machine.
void put(std::ofstream& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(char((v >> (8 * i)) & 0xff));
}

void writeWav(const std::filesystem::path& path, const Rendered& sound, int rate, int channels) {
    std::filesystem::create_directories(path.parent_path());
    // Placed in the same folder as the target, so the rename does not have to cross file systems.
    const std::filesystem::path temp = path.string() + ".part";
    {
        // The enclosing block ends before the rename, so the file is flushed and closed by then.
        std::ofstream out(temp, std::ios::binary);
        if (!out) throw std::runtime_error("cannot write " + temp.string());
        const auto data = std::uint32_t(sound.samples.size() * 2);
        out.write("RIFF", 4);
        // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
        // for the data header make 36, plus the samples.
        put(out, 36 + data, 4);
        out.write("WAVEfmt ", 8);
        put(out, 16, 4);
        put(out, 1, 2);
        put(out, std::uint32_t(channels), 2);
        put(out, std::uint32_t(rate), 4);
        // Bytes per second, then bytes per frame: 44100 Hz stereo has 176400 and 4.
        put(out, std::uint32_t(rate * channels * 2), 4);
        put(out, std::uint32_t(channels * 2), 2);
        put(out, 16, 2);
        out.write("data", 4);
        put(out, data, 4);
        for (std::int16_t s : sound.samples) put(out, std::uint16_t(s), 2);
        if (!out) throw std::runtime_error("cannot write " + temp.string());
    }
    // Written whole, then renamed: a failed run never leaves half a clip behind.
    std::filesystem::rename(temp, path);
}

// Zero has no logarithm, so silence prints as -999.
double dbfs(double v) { return v > 0 ? 20 * std::log10(v) : -999; }

} // namespace

// Reads, renders and writes one clip. Returns 64 for a wrong command line and 1 for any failure
// after that, so a build step can tell them apart. The output is not touched until the render has
// succeeded.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: sound_gen <recipe.json> <out.wav> [--report]\n");
        return 64;
    }
    const std::filesystem::path in = argv[1], outPath = argv[2];
    const bool report = argc > 3 && std::string(argv[3]) == "--report";
    try {
        std::ifstream file(in);
        if (!file) throw std::runtime_error("cannot read the recipe");
        json j;
        try {
            j = json::parse(file);
        } catch (const json::parse_error& e) {
            throw std::runtime_error(std::string("not JSON: ") + e.what());
        }
        const Recipe recipe = readRecipe(j);
        const Rendered sound = render(recipe);
        writeWav(outPath, sound, recipe.rate, recipe.channels);
        if (report)
            std::printf("%-28s %6.2f s %5d Hz %s  peak %6.1f dBFS  true peak %5.1f dBTP  rms %6.1f dBFS  "
                        "%-9s %6.1f LUFS %s (target %.0f%s)  clipped %d\n",
                        outPath.filename().string().c_str(),
                        double(sound.samples.size()) / recipe.channels / recipe.rate, recipe.rate,
                        recipe.channels == 2 ? "stereo" : "mono  ", dbfs(sound.peak), sound.truePeakDb, dbfs(sound.rms),
                        recipe.loudnessClass.c_str(), sound.lufs, recipe.integrated ? "integrated" : "momentary ",
                        recipe.loudness, sound.peakLimited ? ", held by the peak ceiling" : "", sound.clipped);
    } catch (const std::exception& e) {
        // The recipe's path leads the message, so in the log of a build with many sounds the
        // failing one can be found.
        std::fprintf(stderr, "%s: %s\n", in.string().c_str(), e.what());
        return 1;
    }
    return 0;
}
