#include "scene/Serial.h"

#include <map>

namespace {
std::map<std::string, const CRuntimeClass*>& Registry() {
    static std::map<std::string, const CRuntimeClass*> registry;
    return registry;
}
}  // namespace

bool RegisterRuntimeClass(const CRuntimeClass* cls) {
    Registry()[cls->className] = cls;
    return true;
}

std::unique_ptr<CObject> CreateObjectByName(const std::string& className) {
    auto it = Registry().find(className);
    if (it == Registry().end() || !it->second->createObject) return nullptr;
    return std::unique_ptr<CObject>(it->second->createObject());
}
