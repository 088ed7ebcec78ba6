/*
 * CopyScene points the copy's host at the keeping host, so the copy's messages wait for the
 * document's thread.
 */
#include "document/WorkAside.h"

#include <new>

#include "scene/Scene.h"

CWorkAside::CWorkAside(const CQuorvane& scene, std::string programFolder) : source_(&scene) {
    host_.folder = std::move(programFolder);
}

CWorkAside::~CWorkAside() = default;

bool CWorkAside::CopyScene() {
    try {
        if (source_) scene_ = std::make_unique<CQuorvane>(*source_);
    } catch (const std::bad_alloc&) {
        scene_.reset();
    }
    // This is set even when the copy failed, so the document can still take its scene back.
    copied_ = true;
    if (!scene_) return false;
    scene_->host = &host_;
    return true;
}

bool CWorkAside::ReturnScene() {
    if (!copied_) return false;
    source_ = nullptr;
    lent_.reset();
    return true;
}
