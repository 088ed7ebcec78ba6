// The export types: the format list of Save As, and the call of a type's writer with the options
// its format takes. The type index of the chosen entry decides the writer, never the extension
// typed. The document's Save As (with the options dialog) and the command line's export (with
// its options in place of the dialog) both end here.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "export/Common.h"

class CQuorvane;

struct ExportFormat {
    int typeIndex;          // the entry of the Save As type list, counted from 1
    const char* name;       // the command line's name for it
    const char* extension;  // without the dot
    const char* label;      // the type list's text
    int titleId;            // the options dialog's caption
    const char* title;
    int failureId;          // the message when the writer fails
    const char* failure;
};

// Type indices 2..15, in order.
std::span<const ExportFormat> ExportFormats();
// Null when the index or name is not an export type.
const ExportFormat* FindExportFormat(int typeIndex);
const ExportFormat* FindExportFormatByName(std::string_view name);

enum class ExportStatus {
    kWritten,
    kFailed,        // the writer returned false; LastExportError() says why
    kNotAvailable,  // no writer for this type in this build
    kCancelled,     // the options dialog was cancelled (the document's Save As)
};

// Save As's first step for a scene without a renderer: every model's frames re-derived, and
// the corner normals worked out, which the renderer otherwise keeps current as it builds a
// model's geometry and which the writers read.
void PrepareForExport(CQuorvane& scene);

// Whether this build has a writer for the type.
bool ExportWriterAvailable(int typeIndex);
// Calls the type's writer with the options that its format takes, as they are; the frames
// are expected to be derived. kWritten, kFailed or kNotAvailable.
ExportStatus CallExportWriter(CQuorvane& scene, int typeIndex, const std::string& path, const ExportOptions& options);

// The message shown when a type has no writer in this build.
inline constexpr const char* kTextExportNotAvailable = "This file type cannot be written yet.";
