// Loading files into the scene the way the document's Open does: a project replaces the scene,
// a Metasequoia model is merged into it, and the same fix-ups run after either.
#pragma once

#include <string>

#include "import/AssimpImport.h"

class CQuorvane;

struct OpenResult {
    bool ok = false;
    bool projectRead = false;  // a project file replaced the scene
    bool modelImported = false;  // a model file was merged (the document becomes modified)
    int importResult = 0;      // result code of the Metasequoia import, 0 when none ran
    bool foreignModel = false; // the file was one of another modeller's formats (read or not)
    std::string error;         // why a file could not be read
};

// The extension as the open step sees it: the text after the last '.' that follows the last
// path separator, lower-cased; empty when there is none.
std::string OpenExtension(const std::string& path);

// Opens `path` into the scene. A project file that cannot be read leaves the scene as it was
// and returns ok = false with the reason. A Metasequoia file that cannot be opened is reported
// the same way (nothing is read); one with errors inside keeps what was read, as an import
// does. A model of another modeller's format (IsForeignModelExtension) is merged as a whole or,
// with the reason, not at all.
OpenResult OpenDocumentFile(CQuorvane& scene, const std::string& path,
                            const ForeignImportSettings& foreign = ForeignImportSettings());

// The fix-ups after any open: frame 0, last frame from the first model, parent names, animation
// 0, no selection, tracks conformed, lighting and bounds; the history cleared unless
// `keepHistory` (a model merged into the scene is an edit that can be undone).
void FinishOpen(CQuorvane& scene, bool keepHistory = false);
