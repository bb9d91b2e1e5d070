#pragma once
// Textures made in code, by name: no image files ship with the game. Each is generated once, on
// first use (from any thread), and shared. Patterns tile seamlessly; most are grey so that a
// material's colour tints them.
//
//   tiles     floor or wall tiles, 4 x 4 per repeat, dark grout
//   panels    wall panels, 2 x 1 per repeat, seams and bolts
//   concrete  mottled grey with pits
//   noise     smooth grey value noise
//   grime     stains and streaks running down
//   metal     brushed steel
//   grid      thin lines, 8 x 8 per repeat
//   stripes   yellow and black hazard stripes
//   checker   8 x 8 squares (for checking mapping)
//   white     plain white
//   blood     a dark red splash with droplets, on clear (decals)
//   stain     a brown grime blotch, on clear (decals)
//   scorch    a black blast mark, on clear (decals)

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/draw_list_2d.h"
#include "platform/scene/field_codec.h"

namespace engine {

// The texture called `name`, or null if there is no such pattern.
std::shared_ptr<const ImageData> generatedTexture(std::string_view name);
// Its normal map (tangent space: x along u, y along v as rows run down, z out of the surface,
// stored as 0..255), made from the pattern's own relief: grout and seams sit deeper than tiles
// and panels, pits dent concrete, streaks score metal. Null for the flat patterns (white,
// checker, grid, stripes, noise).
std::shared_ptr<const ImageData> generatedNormalMap(std::string_view name);
const std::vector<std::string>& generatedTextureNames();
bool isGeneratedTexture(std::string_view name);

// A scene field naming a generated texture; the loader rejects unknown names with the list of
// known ones. Empty: no texture.
struct TextureName {
    std::string name;
    friend bool operator==(const TextureName&, const TextureName&) = default;
};

template <>
struct FieldTraits<TextureName> {
    static std::shared_ptr<const FieldCodec> codec();
};

} // namespace engine
