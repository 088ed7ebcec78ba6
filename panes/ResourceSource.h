// Where a pane looks up its texts: the resource set in force at the moment of asking.
#pragma once

#include <QString>
#include <functional>

#include "resources/Resources.h"

using ResourceSource = std::function<const DaruduResourceSet&()>;

// String `id` of `set` (the built-in text where the set lacks it); empty when neither has it.
inline QString ResourceText(const DaruduResourceSet& set, int id) {
    const char* s = LookupString(set, id);
    return QString::fromUtf8(s ? s : "");
}

inline QString ResourceText(const ResourceSource& source, int id) { return ResourceText(source(), id); }
