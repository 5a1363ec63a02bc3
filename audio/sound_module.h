// ---- Sound module ---------------------------------------------------------------------
// Lifecycle   Constructor (opens, or shares, the audio device and sets the listener up;
//             without a device every command returns at once and queries answer 0),
//             Destructor (frees every sound, ends a recording, deletes the recordings'
//             files, lets the device go), SetErrorHandler (nothing: errors go through
//             RaiseRuntimeError), PassCoreData, RefreshD3D (nothing: sounds do not live on
//             the display device). Module table row "sound": set-up 9, tear-down 16,
//             refresh 17.
// CoreData    reads  ResolveMediaPath, UnlockMediaFile, RelockMediaFile
//             writes nothing
// Calls       nothing of other modules
// Offers      SoundLink: Update (the media update, once a frame: keeps looping sounds
//             inside their loop window, notices sounds that have ended, sends the deferred
//             3D changes every second frame); GetSoundData and MakeSoundFromData, lent to
//             the memory block module
// Threads     a recording is captured on SDL's capture thread, behind platform/audio (see
//             "Sound recording" in docs/architecture.md)
// -------------------------------------------------------------------------------------
//
// The sound module: numbered wave sounds played through the audio layer, 3D sounds around
// one listener, recording, and the exchange of sound data with memory blocks. The commands
// programs call are in include/vexlor/sound.h. Its filler, fillSoundLink, is named in
// core/link_table.h.
//
// 64-bit: GetSoundData hands out a real pointer to the block it allocates (an address in
// a 32-bit integer where the engine was first written).
#pragma once

#include "core/link_table.h"

namespace vexlor {

// GetSoundData(sound, bits per second, samples per second, seconds, data, size, mode,
// format). Mode 1: for an existing sound, allocates a block holding a copy of its PCM data
// and fills every output (the format is the 18-byte header of the PCM the sound plays);
// for a missing sound writes nothing. Any other mode frees the block in *data (one this
// entry handed out) and sets *data to null.
void GetSoundData(int sound, int* bitsPerSecond, int* samplesPerSecond, int* seconds,
                  unsigned char** data, int* size, int mode, WaveFormat* format);

// Makes sound n (replacing any sound of that number) from size bytes of wave data in the
// given format, as if loaded from a wave file holding them; compressed formats are decoded
// to PCM. The formatTag, channels and samplesPerSecond arguments are not used: the format
// says it all. A number outside 1 to 22000000 raises 3001; data that makes no sound raises
// 3002 and leaves no sound under n.
void MakeSoundFromData(int sound, int formatTag, int channels, int samplesPerSecond,
                       const unsigned char* data, int size, WaveFormat format);

}  // namespace vexlor
