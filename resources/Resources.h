// Finding things in a resource set by number, the built-in Japanese set, and loading the
// English set from its library.
#pragma once

#include <string>

#include "resources/ResourceSet.h"

// The built-in Japanese set, compiled into the program.
const DaruduResourceSet& BuiltinResources();

// The language library's file name; it sits in the program's folder.
inline constexpr const char* kEnglishLibraryName = "English.so";

// Lookups: null when the set has no resource of that number.
const char* FindString(const DaruduResourceSet& set, int id);
const DaruduMenu* FindMenu(const DaruduResourceSet& set, int id);
const DaruduAcceleratorTable* FindAccelerators(const DaruduResourceSet& set, int id);
const DaruduToolbar* FindToolbar(const DaruduResourceSet& set, int id);
const DaruduDialog* FindDialog(const DaruduResourceSet& set, int id);
const DaruduControl* FindControl(const DaruduDialog& dialog, int id);
// The item of `command` anywhere in the menu's popups (the first one when it occurs twice).
const DaruduMenuItem* FindMenuItem(const DaruduMenu& menu, int command);
// A string of the active set; where the English set has none (the messages of the formats
// only the Japanese interface names), the built-in text stands in. Null when neither has it.
const char* LookupString(const DaruduResourceSet& active, int id);
// The same for dialog templates, toolbars and accelerator tables: the active set's, else the
// built-in one. Null when neither has it.
const DaruduDialog* LookupDialog(const DaruduResourceSet& active, int id);
const DaruduToolbar* LookupToolbar(const DaruduResourceSet& active, int id);
const DaruduAcceleratorTable* LookupAccelerators(const DaruduResourceSet& active, int id);

// Whether `set` is a resource set this program can read: the magic number, version and size
// match, and every table pointer is there when its count says so. `error` says why not.
bool IsUsableResourceSet(const DaruduResourceSet* set, std::string* error);

// The English library, loaded while English is the interface language and released when the
// user switches back. The set it hands out is valid only while the library stays loaded.
class CResourceLibrary {
public:
    CResourceLibrary() = default;
    ~CResourceLibrary() { Release(); }
    CResourceLibrary(const CResourceLibrary&) = delete;
    CResourceLibrary& operator=(const CResourceLibrary&) = delete;
    CResourceLibrary(CResourceLibrary&& other) noexcept;
    CResourceLibrary& operator=(CResourceLibrary&& other) noexcept;

    // Loads kEnglishLibraryName from `folder` (with or without a trailing '/'); see LoadFile.
    bool Load(const std::string& folder, std::string* error = nullptr);
    // Loads the library at `path`, releasing any library held before. False, with the reason
    // in `error`, when the file is missing, is no shared library, lacks the resource symbol or
    // holds a set of another kind or version; nothing stays loaded then.
    bool LoadFile(const std::string& path, std::string* error = nullptr);
    void Release();

    bool IsLoaded() const { return set_ != nullptr; }
    // Null while nothing is loaded.
    const DaruduResourceSet* Set() const { return set_; }

private:
    void* handle_ = nullptr;
    const DaruduResourceSet* set_ = nullptr;
};
