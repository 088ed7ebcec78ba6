// Where a pane looks up its texts: the resource set in force at the moment of asking.
#pragma once

#include <QString>
#include <functional>

#include "resources/Resources.h"

using ResourceSource = std::function<const DaruduResourceSet&()>;

inline QString ResourceText(const ResourceSource& source, int id) {
    const char* s = LookupString(source(), id);
    return QString::fromUtf8(s ? s : "");
}
