#pragma once
// Hostile files rather than hostile text: names that lead outside the content folder (in a
// field, a template library list, the build list), content files that are FIFOs, devices or far
// over their size limit, and images larger than a texture may be. Chosen by a seed like Case;
// each says what the error must name.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bad_content {

struct FileCase {
    enum class Shape {
        Text,   // `file` gets `text`
        Fifo,   // `file` becomes a FIFO with no writer
        Device, // `file` becomes the device `device` (a node of its own where the system lets
                // us make one, else a symlink to it)
        Sparse, // `file` becomes `size` bytes of nothing (no blocks on disk)
        Image,  // `file` becomes the header of a `width` x `height` PNG
    };
    std::uint64_t seed = 0;
    std::string kind;
    std::string file; // relative to the content folder
    Shape shape = Shape::Text;
    std::string text;
    std::string device;
    std::uintmax_t size = 0;
    int width = 0, height = 0;
    // A texture looked up at run time ("" for faults that a scene load finds).
    std::string texture;
    std::string object, component, field;
    std::vector<std::string> messages; // the error holds one of these
};

class FileFaults {
public:
    explicit FileFaults(const std::filesystem::path& contentDir);
    FileCase make(std::uint64_t seed) const;
    // Makes the case's files in `contentDir` (a copy of the content); false with `why` when the
    // system will not (no FIFOs here).
    static bool apply(const FileCase& c, const std::filesystem::path& contentDir, std::string& why);

private:
    struct Source {
        std::string file;
        std::string text;
    };
    std::vector<Source> m_scenes;    // *.scene.json
    std::vector<std::string> m_others; // libraries, animations: files the scenes read
    std::string m_buildList;
};

} // namespace bad_content
