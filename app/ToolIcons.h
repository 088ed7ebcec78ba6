// The toolbar buttons' pictures: each command drawn as what it does (play, stop, key frame,
// first and last frame, move, rotate, scale, ...), from vector shapes, so that they stay sharp
// at any scale factor and say the same in either language.
#pragma once

#include <QIcon>
#include <QSize>

// The picture of command `command` in a button of `size` (logical pixels), with images for
// scale factors 1, 2 and 3. An unknown command gets a plain frame.
QIcon ToolIcon(int command, QSize size);
