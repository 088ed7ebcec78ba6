#include "resources/Resources.h"

#include <dlfcn.h>

#include <algorithm>
#include <utility>

namespace {

template <typename T>
const T* FindById(const T* items, int count, int id) {
    for (int i = 0; i < count; ++i)
        if (items[i].id == id) return &items[i];
    return nullptr;
}

const DaruduMenuItem* FindInItems(const DaruduMenuItem* items, int count, int command) {
    for (int i = 0; i < count; ++i) {
        const DaruduMenuItem& item = items[i];
        if (item.kind == DARUDU_MENU_COMMAND && item.command == command) return &item;
        if (item.kind == DARUDU_MENU_POPUP)
            if (const DaruduMenuItem* found = FindInItems(item.items, item.itemCount, command)) return found;
    }
    return nullptr;
}

}  // namespace

const char* FindString(const DaruduResourceSet& set, int id) {
    // The table is sorted by id (the tests hold both sets to that).
    const DaruduString* end = set.strings + set.stringCount;
    const DaruduString* it =
        std::lower_bound(set.strings, end, id, [](const DaruduString& s, int value) { return s.id < value; });
    return it != end && it->id == id ? it->text : nullptr;
}

const DaruduMenu* FindMenu(const DaruduResourceSet& set, int id) { return FindById(set.menus, set.menuCount, id); }

const DaruduAcceleratorTable* FindAccelerators(const DaruduResourceSet& set, int id) {
    return FindById(set.accelerators, set.acceleratorCount, id);
}

const DaruduToolbar* FindToolbar(const DaruduResourceSet& set, int id) {
    return FindById(set.toolbars, set.toolbarCount, id);
}

const DaruduDialog* FindDialog(const DaruduResourceSet& set, int id) {
    return FindById(set.dialogs, set.dialogCount, id);
}

const DaruduControl* FindControl(const DaruduDialog& dialog, int id) {
    return FindById(dialog.controls, dialog.controlCount, id);
}

const DaruduMenuItem* FindMenuItem(const DaruduMenu& menu, int command) {
    return FindInItems(menu.items, menu.itemCount, command);
}

namespace {
// `find` in the active set, then in the built-in one (once only when they are the same).
template <typename T>
const T* WithBuiltin(const T* (*find)(const DaruduResourceSet&, int), const DaruduResourceSet& active, int id) {
    if (const T* found = find(active, id)) return found;
    return &active == &BuiltinResources() ? nullptr : find(BuiltinResources(), id);
}
}  // namespace

const char* LookupString(const DaruduResourceSet& active, int id) { return WithBuiltin(&FindString, active, id); }

const DaruduDialog* LookupDialog(const DaruduResourceSet& active, int id) {
    return WithBuiltin(&FindDialog, active, id);
}

const DaruduToolbar* LookupToolbar(const DaruduResourceSet& active, int id) {
    return WithBuiltin(&FindToolbar, active, id);
}

const DaruduAcceleratorTable* LookupAccelerators(const DaruduResourceSet& active, int id) {
    return WithBuiltin(&FindAccelerators, active, id);
}

bool IsUsableResourceSet(const DaruduResourceSet* set, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    if (!set) return fail("no resource set");
    if (set->magic != DARUDU_RESOURCE_MAGIC) return fail("not a Tarvio Darudu resource set");
    if (set->version != DARUDU_RESOURCE_VERSION || set->structSize != static_cast<int>(sizeof(DaruduResourceSet)))
        return fail("resource set of another version");
    auto table = [](const void* p, int count) { return count == 0 || (count > 0 && p != nullptr); };
    if (!set->language || !table(set->menus, set->menuCount) ||
        !table(set->accelerators, set->acceleratorCount) || !table(set->toolbars, set->toolbarCount) ||
        !table(set->strings, set->stringCount) || !table(set->dialogs, set->dialogCount))
        return fail("damaged resource set");
    return true;
}

// ---------------------------------------------------------------------------------------------

CResourceLibrary::CResourceLibrary(CResourceLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), set_(std::exchange(other.set_, nullptr)) {}

CResourceLibrary& CResourceLibrary::operator=(CResourceLibrary&& other) noexcept {
    if (this != &other) {
        Release();
        handle_ = std::exchange(other.handle_, nullptr);
        set_ = std::exchange(other.set_, nullptr);
    }
    return *this;
}

bool CResourceLibrary::Load(const std::string& folder, std::string* error) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    return LoadFile(path + kEnglishLibraryName, error);
}

bool CResourceLibrary::LoadFile(const std::string& path, std::string* error) {
    Release();
    // dlopen searches the library path for a bare name; "./" keeps it to the file we mean.
    std::string name = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_LOCAL: the set's symbol must not stand in for anything of the program's.
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error) {
            const char* why = dlerror();
            *error = "cannot load " + path + ": " + (why ? why : "unknown error");
        }
        return false;
    }
    dlerror();
    auto* set = static_cast<const DaruduResourceSet*>(dlsym(handle, DARUDU_RESOURCE_SYMBOL));
    std::string why;
    if (!set) {
        why = "no resource set in it";
    } else if (!IsUsableResourceSet(set, &why)) {
        set = nullptr;
    }
    if (!set) {
        dlclose(handle);
        if (error) *error = path + ": " + why;
        return false;
    }
    handle_ = handle;
    set_ = set;
    return true;
}

void CResourceLibrary::Release() {
    set_ = nullptr;
    if (handle_) dlclose(std::exchange(handle_, nullptr));
}
