// Finding and decoding texture images, and turning them into 32-bit ARGB words.
#pragma once

#include <cstdint>
#include <vector>

class CMaterial;
class CQuorvane;
class DibStream;

// Finds and decodes the material's texture into a new image. On failure reports the missing
// file through the scene's host (once per file name until the scene's report list is cleared)
// and keeps the texture file name.
bool LoadTextureImage(CMaterial& material, CQuorvane& scene);
// Builds the device texture from the decoded image when the scene has a device.
void CreateDeviceTexture(CMaterial& material, CQuorvane& scene);
// 32-bit ARGB words of a decoded image: 3 channels opaque, 4 channels with their alpha,
// anything else 0.
std::vector<uint32_t> ImageToArgb(const DibStream& image);
