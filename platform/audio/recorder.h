// Recording from the default capture device through SDL2's audio capture, and the
// private folder recordings are kept in.
//
// A recording is 16-bit signed mono PCM at 22050 frames a second (kRecordingFormat). It
// takes what the capture device delivers until the requested length has been captured or
// it is stopped, whichever comes first; the length counts samples, not wall-clock time.
// SDL chooses the capture driver (SDL_AUDIODRIVER; its "disk" driver reads the file
// named by SDL_DISKAUDIOFILEIN, which is how tests stand in for a microphone). A build
// without SDL2 has no capture: there startRecording always fails.
//
// One recording at a time. The functions belong to the engine's thread; SDL's capture
// thread only appends samples to the recording's store under the store's mutex.
#pragma once

#include <cstddef>
#include <string>

#include "platform/audio/sound_buffer.h"

namespace vexlor::platform::audio {

inline constexpr PcmFormat kRecordingFormat{1, 16, 22050};

// Opens the capture device and starts taking up to `milliseconds` of sound (0 or less:
// nothing). False when there is no capture device; a recording already open is closed
// first.
bool startRecording(int milliseconds);
bool recordingOpen();
std::size_t recordedFrames();
// Stops taking sound; what was taken stays until closeRecording.
void stopRecording();
// Writes what was taken as a wave file; false when nothing is open or the file cannot be
// written.
bool saveRecording(const std::string& path);
void closeRecording();

// `name` inside the user's temporary folder ($TMPDIR, else /tmp), made on first use and
// readable by this user only. Empty when it cannot be made, or when what is there is not
// a folder of this user's that nobody else may enter (recordings are private).
std::string privateTempFolder(const std::string& name);

}  // namespace vexlor::platform::audio
