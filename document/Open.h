// Loading files into the scene the way the document's Open does: a project replaces the scene,
// a Metasequoia model is merged into it, and the same fix-ups run after either.
#pragma once

#include <string>

#include "import/AssimpImport.h"

class CQuorvane;

// What a read does with the file and how the document takes it over.
enum class ReadKind {
    // The command line's file or one from the recent-file list: as Open, and the file's path
    // becomes the document's whatever its type.
    kOpen,
    // File > Open, or a dropped project or model of another modeller's format: a project
    // replaces the document, a model is merged as one step; the document keeps its path.
    kOpenCommand,
    // A dropped Metasequoia model: merged as the reader leaves it.
    kDropModel,
    // The model tree's Add model: merged as one step, nothing selected afterwards.
    kAddModel,
};

struct OpenResult {
    bool ok = false;
    bool projectRead = false;  // a project file replaced the scene
    bool modelImported = false;  // a model file was merged (the document becomes modified)
    int importResult = 0;      // result code of the Metasequoia import, 0 when none ran
    bool foreignModel = false; // the file was one of another modeller's formats (read or not)
    std::string error;         // why a file could not be read
};


// Opens `path` into the scene. A project file that cannot be read leaves the scene as it was
// and returns ok = false with the reason. A Metasequoia file that cannot be opened is reported
// the same way (nothing is read); one with errors inside keeps what was read, as an import
// does. A model of another modeller's format (IsForeignModelExtension) is merged as a whole or,
// with the reason, not at all.
OpenResult OpenDocumentFile(CQuorvane& scene, const std::string& path,
                            const ForeignImportSettings& foreign = ForeignImportSettings());

// A Metasequoia model dropped on the window: merged as the reader leaves it, no fix-ups, no
// history step. `importResult` says how the read ended.
OpenResult ImportDroppedModel(CQuorvane& scene, const std::string& path);

// Add model: a Metasequoia model or one of another modeller's formats merged as one history
// step, no model selected afterwards. A model of another format that cannot be read leaves the
// scene exactly as it was (modelImported false, the reason in `error`); a Metasequoia file keeps
// what was read before an error (`importResult`).
OpenResult ImportAddedModel(CQuorvane& scene, const std::string& path, const ForeignImportSettings& foreign);

// The fix-ups after any open: frame 0, last frame from the first model, parent names, animation
// 0, no selection, tracks conformed, lighting and bounds; the history cleared unless
// `keepHistory` (a model merged into the scene is an edit that can be undone).
void FinishOpen(CQuorvane& scene, bool keepHistory = false);
