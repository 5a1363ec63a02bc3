// The music module: long pieces played by number, from files streamed by the audio layer
// or from tracks of an audio CD. The commands programs call are in include/vexlor/music.h.
//
// Lifecycle entries (the core calls them, in its set-up and tear-down order):
//   Constructor      opens (shares) the audio device
//   Destructor       stops and closes the CD device, frees every music, closes the device
//   SetErrorHandler  the error cell (errors go through RaiseRuntimeError)
//   PassCoreData     CoreData
//   RefreshD3D       nothing: music does not depend on the display device
//   Update           once per frame: restarts looping music that has come to its end and
//                    clears the playing flag of music that has ended
// CoreData read: the media hooks ResolveMediaPath, UnlockMediaFile, RelockMediaFile.
// CoreData written: nothing. Link entries offered or called: none beyond these.
#pragma once

#include "core/core_data.h"

namespace vexlor {

void fillMusicLink(UpdateLink& link);

}  // namespace vexlor
