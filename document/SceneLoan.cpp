/*
 * Copy marks the loan done even when memory ran out, so Return can give the scene back either way.
 */
#include "document/SceneLoan.h"

#include <new>

#include "scene/Scene.h"

std::unique_ptr<CQuorvane> CSceneLoan::Copy() {
    std::unique_ptr<CQuorvane> copy;
    try {
        if (source_) copy = std::make_unique<CQuorvane>(*source_);
    } catch (const std::bad_alloc&) {
        copy.reset();
    }
    copied_ = true;
    return copy;
}

bool CSceneLoan::Return() {
    if (!copied_) return false;
    source_ = nullptr;
    lent.reset();
    return true;
}
