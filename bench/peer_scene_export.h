#pragma once
// One drawn frame written out for the peer engine's harness (bench/peer): the meshes with
// their world transforms and materials, the lights, the camera and the look, in a plain text
// file with the textures beside it as PNG. Coordinates are turned right-handed (z negated) on
// the way out, so the peer sees the same picture, not its mirror image.

#include <filesystem>
#include <string>

#include "platform/render/frame_packet.h"

namespace engine {

// Writes `folder`/scene.txt and `folder`/texture_N.png. False, with the reason, if it cannot.
bool writePeerScene(const FramePacket& packet, const std::filesystem::path& folder, std::string& error);

} // namespace engine
