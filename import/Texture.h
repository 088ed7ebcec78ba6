// Finding and decoding texture images, and turning them into 32-bit ARGB words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CMaterial;
class CQuorvane;
class DibStream;

// Finds and decodes the material's texture into a new image, shared with every material of the
// scene naming the same file. On failure reports the missing file (or why a found file was
// refused: too large, out of memory) through the scene's host, once per file name until the
// scene's report list is cleared, and keeps the texture file name.
bool LoadTextureImage(CMaterial& material, CQuorvane& scene);
// The file LoadTextureImage would decode for a texture name, searched the same way (the name
// as it is, its UTF-8 spelling, then the program's TEXTURE folder, then without regard to case
// in the name's folder or, for an absolute Windows path, beside the model); "" when none is a regular
// file. Reports nothing: a writer that copies textures asks this after the loader reported.
std::string FindTextureFile(const std::string& name, CQuorvane& scene);
// Builds the device texture from the decoded image when the scene has a device.
void CreateDeviceTexture(CMaterial& material, CQuorvane& scene);
// Every material's image decoded again and its device texture made anew.
void ReloadAllTextures(CQuorvane& scene);
// 32-bit ARGB words of a decoded image: 3 channels opaque, 4 channels with their alpha,
// anything else 0.
std::vector<uint32_t> ImageToArgb(const DibStream& image);
