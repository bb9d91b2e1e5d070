/*
 * Turns a seed into one hostile content file and puts it on disk. The constructor loads the scenes
 * and the build list as text and lists the libraries and animations by name; make() picks from
 * these with a generator seeded only by its argument, so a seed repeats its case while the content
 * stays the same. Kinds that edit JSON carry the whole new file text, the others a shape with its
 * parameters. apply() needs no FileFaults object: it takes a finished case and replaces the file
 * under the folder given.
 */
#include "tools/bad_content/file_faults.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

namespace bad_content {
namespace {

using Json = nlohmann::ordered_json;

// Names that once led outside the content folder, or replaced it.
constexpr const char* kEscapes[] = {"../../outside/evil", "/etc/passwd", "C:/Windows/evil", "sub/../../evil",
                                    "file:///etc/passwd", "..\\..\\evil"};
// 8 GiB, and one byte past 64 MiB (67,108,865). The cast comes before the shift because 8 << 30
// does not fit an int.
constexpr std::uintmax_t kSparseSizes[] = {std::uintmax_t(8) << 30, (std::uintmax_t(64) << 20) + 1};
constexpr const char* kDevices[] = {"/dev/zero", "/dev/urandom"};
// 4097x16 is over 4096 by a single pixel and in width only, 16x5000 in height only, so a check of
// one side alone lets a case through.
constexpr std::array<std::array<int, 2>, 3> kImageSizes{{{16384, 16384}, {4097, 16}, {16, 5000}}};

// A file that cannot be opened gives an empty string rather than an error; Json::parse() throws on
// that later.
std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// `value` points into the tree given to collectFields(), so it holds only while that tree lives
// and no array or object around it grows.
struct NamingField {
    Json* value;
    std::string object, component, field;
};

// Fields of plain objects (not template copies), where errors name the object as it stands.
void collectFields(Json& node, std::vector<NamingField>& out) {
    // Returning here drops the children of a template copy too, not just its own fields.
    if (!node.is_object() || node.contains("template")) return;
    const std::string name = node.contains("name") && node["name"].is_string() ? node["name"].get<std::string>()
                                                                               : "GameObject";
    if (node.contains("components") && node["components"].is_array())
        for (auto& c : node["components"]) {
            // Without a string type there is no component name for the error to be checked
            // against.
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) continue;
            for (auto& [key, value] : c.items())
                if (key != "type" && key != "enabled") out.push_back({&value, name, c["type"].get<std::string>(), key});
        }
    if (node.contains("children") && node["children"].is_array())
        for (auto& child : node["children"]) collectFields(child, out);
}

// The reflected CRC-32 that PNG uses, one bit at a time. The mask 0 - (crc & 1) is all ones when
// the low bit is set and zero otherwise, so the polynomial goes in only for a set bit.
std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t crc = 0xffffffffu;
    for (const char ch : bytes) {
        // Without the cast, bytes from 0x80 up would be sign-extended where char is signed and
        // spoil the upper 24 bits.
        crc ^= static_cast<unsigned char>(ch);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void putBigEndian(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((v >> shift) & 0xff));
}

// A PNG's signature and header, which is all a decoder reads to know the size.
std::string pngHeader(int width, int height) {
    // The type is part of `chunk` because a PNG checksum covers type and data, but not the length
    // before them.
    std::string chunk = "IHDR";
    putBigEndian(chunk, std::uint32_t(width));
    putBigEndian(chunk, std::uint32_t(height));
    // The explicit length 5 is needed: the literal holds zero bytes, and the string would
    // otherwise end at the first.
    chunk += std::string("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA, deflate, no filter, no interlace
    std::string png = "\x89PNG\r\n\x1a\n";
    // The length counts data only: 4 bytes of width, 4 of height and the 5 above make 13.
    putBigEndian(png, 13);
    png += chunk;
    putBigEndian(png, crc32(chunk));
    std::string end = "IEND";
    putBigEndian(png, 0);
    png += end;
    putBigEndian(png, crc32(end));
    return png;
}

} // namespace

FileFaults::FileFaults(const std::filesystem::path& contentDir) {
    std::vector<std::filesystem::path> scenes;
    for (const auto& e : std::filesystem::directory_iterator(contentDir))
        if (e.path().string().ends_with(".scene.json")) scenes.push_back(e.path());
    // Directory order is unspecified and make() picks by index, so without the two sorts a seed
    // could mean another case on another machine.
    std::sort(scenes.begin(), scenes.end());
    for (const auto& f : scenes) m_scenes.push_back({f.filename().string(), readAll(f)});
    for (const char* folder : {"templates", "animations"})
        for (const auto& e : std::filesystem::directory_iterator(contentDir / folder))
            if (e.path().extension() == ".json") m_others.push_back(std::string(folder) + "/" + e.path().filename().string());
    std::sort(m_others.begin(), m_others.end());
    m_buildList = readAll(contentDir / "scenes.json");
}

FileCase FileFaults::make(std::uint64_t seed) const {
    // The output of mt19937_64 is fixed by the standard, so a plain modulo picks the same on every
    // library, which uniform_int_distribution does not promise. `n` must not be 0.
    std::mt19937_64 rng(seed * 0xD1B54A32D192ED03ull + 7);
    auto pick = [&](std::size_t n) { return std::size_t(rng() % n); };
    FileCase c;
    c.seed = seed;
    // Drawn for every kind, even those that ignore it. Adding, dropping or moving a draw changes
    // which case a seed stands for.
    const std::string escape = kEscapes[pick(std::size(kEscapes))];
    // A file the game reads, for the kinds that replace one: a scene, a library, an animation,
    // the build list, or a texture looked up by name.
    auto pickFile = [&] {
        // One index runs over all choices: with 3 scenes and 5 others, 0-2 are scenes, 3-7 others,
        // 8 the build list and 9 a texture. Only the last sets c.texture, which tells the user of
        // the case to look the texture up.
        const std::size_t n = pick(m_scenes.size() + m_others.size() + 2);
        if (n < m_scenes.size()) return m_scenes[n].file;
        if (n < m_scenes.size() + m_others.size()) return m_others[n - m_scenes.size()];
        if (n == m_scenes.size() + m_others.size()) return std::string("scenes.json");
        c.texture = "hostile_" + std::to_string(seed);
        return "textures/" + c.texture + ".png";
    };
    enum Kind { EscapeInField, EscapeLibrary, EscapeScene, Fifo, Device, Oversized, OversizedImage, kKinds };
    // A `continue` inside the switch draws a new kind from the same generator, so retries still
    // depend on the seed alone. It happens before anything is written to `c`, and the kinds that
    // need no particular content end the loop.
    for (;;) {
        switch (Kind(pick(kKinds))) {
        case EscapeInField: {
            const auto& source = m_scenes[pick(m_scenes.size())];
            Json root = Json::parse(source.text);
            // Both lists hold pointers into `root`, so the chosen value is overwritten in place
            // and shows up in the dump below.
            std::vector<NamingField> fields, named;
            if (root.contains("objects"))
                for (auto& o : root["objects"]) collectFields(o, fields);
            for (auto& f : fields)
                if ((f.component == "Image" && f.field == "texture") || (f.component == "Animator" && f.field == "controller") ||
                    (f.component == "AudioSource" && f.field == "clip"))
                    named.push_back(f);
            if (named.empty()) continue;
            NamingField& f = named[pick(named.size())];
            *f.value = escape;
            c.kind = "a name leading outside in a field (" + f.component + " " + f.field + " \"" + escape + "\")";
            c.file = source.file;
            c.text = root.dump(2) + "\n";
            c.object = f.object, c.component = f.component, c.field = f.field;
            c.messages = {f.component == "AudioSource" ? "is not a clip name" : "is not a content file name"};
            return c;
        }
        case EscapeLibrary: {
            const auto& source = m_scenes[pick(m_scenes.size())];
            Json root = Json::parse(source.text);
            if (!root.contains("templateLibraries")) continue;
            root["templateLibraries"].push_back(escape);
            c.kind = "a template library leading outside (\"" + escape + "\")";
            c.file = source.file;
            c.text = root.dump(2) + "\n";
            c.messages = {"is not a content file name"};
            return c;
        }
        case EscapeScene: {
            Json root = Json::parse(m_buildList);
            root["scenes"].push_back(escape);
            c.kind = "a scene leading outside in the build list (\"" + escape + "\")";
            c.file = "scenes.json";
            c.text = root.dump(2) + "\n";
            c.messages = {"is not a scene name"};
            return c;
        }
        case Fifo:
            c.file = pickFile();
            c.kind = "a FIFO (" + c.file + ")";
            c.shape = FileCase::Shape::Fifo;
            c.messages = {"is a FIFO"};
            return c;
        case Device:
            c.file = pickFile();
            c.device = kDevices[pick(std::size(kDevices))];
            c.kind = "a device (" + c.file + " as " + c.device + ")";
            c.shape = FileCase::Shape::Device;
            // Either text will do, since apply() may leave a device node or a symlink to the
            // device.
            c.messages = {"is a device", "leads outside"};
            return c;
        case Oversized:
            c.file = pickFile();
            c.size = kSparseSizes[pick(std::size(kSparseSizes))];
            c.kind = "a file over its size limit (" + c.file + " of " + std::to_string(c.size) + " bytes)";
            c.shape = FileCase::Shape::Sparse;
            c.messages = {"is larger than the"};
            return c;
        case OversizedImage: {
            const auto& [w, h] = kImageSizes[pick(kImageSizes.size())];
            c.texture = "hostile_" + std::to_string(seed);
            c.file = "textures/" + c.texture + ".png";
            c.shape = FileCase::Shape::Image;
            c.width = w, c.height = h;
            c.kind = "an image over the texture size (" + std::to_string(w) + "x" + std::to_string(h) + ")";
            c.messages = {"larger than the 4096"};
            return c;
        }
        case kKinds: break;
        }
    }
}

bool FileFaults::apply(const FileCase& c, const std::filesystem::path& contentDir, std::string& why) {
    const std::filesystem::path file = contentDir / c.file;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // Removing first matters: mkfifo, mknod and create_symlink fail on an existing name, and a
    // stream would write through an old symlink into its target. remove() takes away the link
    // itself, and a missing file is no error.
    std::filesystem::remove(file, ec);
    switch (c.shape) {
    case FileCase::Shape::Text:
        std::ofstream(file, std::ios::binary) << c.text;
        break;
    case FileCase::Shape::Image:
        std::ofstream(file, std::ios::binary) << pngHeader(c.width, c.height);
        break;
    case FileCase::Shape::Fifo:
        if (::mkfifo(file.c_str(), 0600) != 0) {
            why = "no FIFO can be made in " + file.parent_path().string();
            return false;
        }
        break;
    case FileCase::Shape::Device: {
        struct stat device {};
        // st_rdev is the number of the device itself; st_dev would be that of the filesystem
        // holding it. Making a node usually needs privileges, hence the fallback.
        if (::stat(c.device.c_str(), &device) != 0 || ::mknod(file.c_str(), S_IFCHR | 0600, device.st_rdev) != 0)
            std::filesystem::create_symlink(c.device, file, ec);
        break;
    }
    case FileCase::Shape::Sparse:
        // resize_file() fails on a missing file, so an empty one is created and closed first.
        std::ofstream(file, std::ios::binary).close();
        std::filesystem::resize_file(file, c.size, ec);
        break;
    }
    if (ec) why = file.string() + ": " + ec.message();
    return !ec;
}

} // namespace bad_content
