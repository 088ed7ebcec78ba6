// The serialisable object base: every scene class can report its class record, be destroyed
// through the base, and read or write itself through an archive. A name-to-factory registry
// makes a default instance from a class name.
#pragma once

#include <memory>
#include <string>

class CArchive;
class CObject;

struct CRuntimeClass {
    const char* className;
    CObject* (*createObject)();  // null for classes that cannot be made by name
};

class CObject {
public:
    virtual const CRuntimeClass* GetRuntimeClass() const = 0;
    virtual ~CObject() = default;
    virtual void Serialize(CArchive& ar) = 0;
};

// Registers a class under its name; done once per class by DARUDU_IMPLEMENT_SERIAL.
bool RegisterRuntimeClass(const CRuntimeClass* cls);
// A default-constructed instance of the named class, or null when the name is unknown.
std::unique_ptr<CObject> CreateObjectByName(const std::string& className);

#define DARUDU_DECLARE_SERIAL(cls)                          \
public:                                                     \
    static const CRuntimeClass class##cls;                  \
    const CRuntimeClass* GetRuntimeClass() const override { \
        return &class##cls;                                 \
    }

#define DARUDU_IMPLEMENT_SERIAL(cls)                                                         \
    static CObject* Create##cls() { return new cls(); }                                      \
    const CRuntimeClass cls::class##cls = {#cls, &Create##cls};                              \
    [[maybe_unused]] static const bool registered##cls = RegisterRuntimeClass(&cls::class##cls);
