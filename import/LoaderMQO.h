// The Metasequoia text model reader (.mqo, format 1.0 and 1.1).
#pragma once

#include <string>

class CQuorvane;

// Result codes of an import.
enum MqoResult : int {
    kMqoOk = 0,
    kMqoSyntaxError = -1,
    kMqoEndOfFile = -2,
    kMqoNotMetasequoia = -3,
    kMqoUnsupportedFormat = -4,
    kMqoCannotOpen = -5,  // the file could not be opened; the scene is untouched
};

// Reads the file into the scene (a merge: materials and models are appended). Returns true
// when the result code is 0; the code itself goes to *resultCode when given.
bool ImportMQO(CQuorvane& scene, const std::string& path, int* resultCode = nullptr);

// What every model import does last, whichever reader filled the scene: a material for faces
// to fall back on, lighting values and bounds, render geometry when a device is attached, and
// names made unique without regard to case.
void FinishModelImport(CQuorvane& scene);
