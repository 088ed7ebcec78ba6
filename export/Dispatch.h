// Save As for the export types: the type index of the chosen entry decides the writer (never
// the extension typed), the format's options record seeds the options dialog, OK calls the
// writer with the options its format takes, and a failed writer shows the format's failure
// message. The document plugs this in with SetExportHandler; the command line runs the same
// path with its options in place of the dialog.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "export/Common.h"

class CDocHost;
class CMotionDoc;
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
    kCancelled,     // the options dialog was cancelled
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

// The part of Save As after the frames are derived: the options dialog on the run's record of
// the type, the writer on OK, the failure message when it fails (a missing writer says so).
ExportStatus ExportWithOptionsDialog(CQuorvane& scene, CDocHost& host, int typeIndex, const std::string& path);

// What the document's SetExportHandler receives.
void DocumentExportHandler(CMotionDoc& doc, int typeIndex, const std::string& path);
void InstallExportHandler(CMotionDoc& doc);

// The message shown when a type has no writer in this build.
inline constexpr const char* kTextExportNotAvailable = "This file type cannot be written yet.";
