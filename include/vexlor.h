// Vexlor: the one header a program includes. Every command is a plain function in
// namespace vexlor taking 32-bit ints, floats, unsigned values and zero-terminated
// 8-bit strings.
//
// Returned strings: a command that returns a string takes the caller's previous string
// (or null) as its first argument, frees it, and returns a new string. Free the last one
// with FreeString (or pass it back to the next call).
#pragma once

#include "vexlor/core.h"
#include "vexlor/console.h"
#include "vexlor/display.h"
#include "vexlor/gfx2d.h"
#include "vexlor/bitmap.h"
#include "vexlor/image.h"
#include "vexlor/sprite.h"
#include "vexlor/text.h"
#include "vexlor/input.h"
#include "vexlor/joystick.h"
#include "vexlor/clipboard.h"
#include "vexlor/registry.h"
#include "vexlor/ftp.h"
#include "vexlor/files.h"
#include "vexlor/filesystem.h"
#include "vexlor/system.h"
#include "vexlor/maths.h"
#include "vexlor/arrays.h"
#include "vexlor/strings.h"
#include "vexlor/multiplayer.h"
#include "vexlor/vectors.h"
#include "vexlor/camera.h"
#include "vexlor/light.h"
#include "vexlor/shaders.h"
#include "vexlor/object.h"
#include "vexlor/primitives.h"
#include "vexlor/matrix.h"
#include "vexlor/particles.h"
#include "vexlor/sound.h"
#include "vexlor/music.h"
