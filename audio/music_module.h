// ---- Music module ---------------------------------------------------------------------
// Lifecycle   Constructor (opens, or shares, the audio device), Destructor (stops and
//             closes the CD device, frees every music, lets the device go),
//             SetErrorHandler (nothing: errors go through RaiseRuntimeError), PassCoreData,
//             RefreshD3D (nothing: music does not live on the display device). Module table
//             row "music": set-up 10, tear-down 17, refresh 18.
// CoreData    reads  ResolveMediaPath, UnlockMediaFile, RelockMediaFile
//             writes nothing
// Calls       nothing of other modules
// Offers      UpdateLink: Update (the media update, once a frame: restarts looping music
//             that has come to its end, clears the playing flag of music that has ended)
// Threads     music streams are fed on the audio device's feeder thread, behind
//             platform/audio (see "Music streaming" in docs/architecture.md)
// -------------------------------------------------------------------------------------
//
// The music module: long pieces played by number, from files streamed by the audio layer
// or from tracks of an audio CD. The commands programs call are in include/vexlor/music.h.
// Its filler, fillMusicLink, is named in core/link_table.h.
#pragma once

#include "core/link_table.h"
