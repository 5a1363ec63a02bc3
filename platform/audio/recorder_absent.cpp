// A build without SDL2 (VEXLOR_SDL off) has no capture to record from: every recording
// fails as on a machine without a capture device, and nothing is ever open.
#include "platform/audio/recorder.h"

namespace vexlor::platform::audio {

bool startRecording(int) { return false; }
bool recordingOpen() { return false; }
std::size_t recordedFrames() { return 0; }
void stopRecording() {}
bool saveRecording(const std::string&) { return false; }
void closeRecording() {}

}  // namespace vexlor::platform::audio
