// What the core needs from whoever runs it: messages for the user and the program's folder.
// The desktop program answers with message boxes, the command line with standard error, and
// tests with a recording fake.
#pragma once

#include <string>

class CHost {
public:
    virtual ~CHost() = default;
    // Shows message `stringId` of the active resource set; `text` is its built-in wording.
    virtual void ShowMessage(int stringId, const std::string& text) = 0;
    // The running program's folder, ending in a path separator.
    virtual std::string ProgramFolder() = 0;
    // The history or the modified mark changed, so what Undo and Redo may do and how the title
    // reads may differ: a window updates its buttons here rather than on a later repaint.
    virtual void DocumentChanged() {}
};

// A host that shows nothing and knows the folder of the running executable.
class CSilentHost : public CHost {
public:
    void ShowMessage(int, const std::string&) override {}
    std::string ProgramFolder() override;
};

// The folder of the running executable, ending in '/'.
std::string ExecutableFolder();

// Message numbers and texts the core shows.
inline constexpr int kMsgTextureNotFound = 61212;
inline constexpr const char* kTextTextureNotFound = "Couldn't find or support this texture file!";
inline constexpr int kMsgSameName = 40000;
inline constexpr const char* kTextSameName = "Same name exists!";
inline constexpr int kMsgSelectModel = 61221;
inline constexpr const char* kTextSelectModel = "Select a model!";
// A fixed text that no resource set holds: hosts show `text` as it is, in either interface
// language. Such texts are UTF-8 here.
inline constexpr int kMsgFixedText = 0;
// "Frame number out of range!": a refused frame insertion or deletion.
inline constexpr const char* kTextFrameOutOfRange = "フレーム番号が範囲外です！";

class CModel;
class RenderResource;
#include <memory>
#include <cstddef>
#include <cstdint>

// The 3D device as the core sees it: the renderer implements it; without one (command line,
// tests) nothing is uploaded.
class CRenderDevice {
public:
    virtual ~CRenderDevice() = default;
    // A texture from 32-bit ARGB words, rows top to bottom; null on failure.
    virtual std::shared_ptr<RenderResource> CreateTexture(int width, int height, const uint32_t* argb) = 0;
    // The render geometry of a model; null on failure.
    virtual std::shared_ptr<RenderResource> BuildModelBuffer(CModel& model) = 0;
    // The same geometry made on another thread, for a model of a scene with `materialCount`
    // materials that is not yet the device's (a file read beside the program): the device keeps
    // it when that scene becomes its own. Null: the device makes the geometry itself.
    virtual std::shared_ptr<RenderResource> BuildModelBufferAside(CModel& model, size_t materialCount) {
        (void)model;
        (void)materialCount;
        return nullptr;
    }
};
