// Recording from the capture device into a sound, and saving a recording.
#include <algorithm>
#include <string>

#include "audio/sound_state.h"
#include "platform/audio/recorder.h"
#include "platform/sys/paths.h"
#include "vexlor/sound.h"

namespace vexlor {

namespace sound {

std::string tempMediaFolder() { return pa::privateTempFolder("vxldata"); }

// Empty when there is no temp folder, and callers then skip the file. Sound 5 gives the folder
// plus "/tempfile5.wav".
std::string recordingFile(int n) {
  const std::string folder = tempMediaFolder();
  return folder.empty() ? std::string() : folder + "/tempfile" + std::to_string(n) + ".wav";
}

}  // namespace sound

using namespace sound;

void RecordSound(int n, int milliseconds) {
  SoundState& s = soundState();
  if (!s.ready) return;
  if (!validNumber(n)) return RaiseRuntimeError(3001);
  // Remembered so that StopRecordingSound knows which number to load the recording into.
  s.recordingNumber = n;
  removeSound(n);
  // Without a capture device there is simply no recording.
  pa::startRecording(milliseconds);
}

void StopRecordingSound() {
  SoundState& s = soundState();
  if (!s.ready || !pa::recordingOpen()) return;
  pa::stopRecording();
  const int n = s.recordingNumber;
  const std::string file = recordingFile(n);
  if (!file.empty() && pa::saveRecording(file)) {
    // Each path is listed once, so destruct removes it once however often that number is recorded.
    if (std::find(s.recordingFiles.begin(), s.recordingFiles.end(), file) == s.recordingFiles.end())
      s.recordingFiles.push_back(file);
    // Removed again because a sound may have been made under n while the recording ran.
    removeSound(n);
    // A quiet load: a failed read raises nothing, and only a successful load is flagged for
    // SaveSound.
    if (platform::sys::fileReadable(file) && loadSoundFile(file.c_str(), n, false, true))
      findSound(n)->recorded = true;
  }
  // The recording is closed whether or not the save and the load succeeded.
  pa::closeRecording();
}

void SaveSound(const char* file, int n) {
  SoundEntry* e = usableSound(n);
  if (!e) return;
  const std::string recording = e->recorded ? recordingFile(n) : std::string();
  // A recorded sound whose temporary file has gone loses its flag, and the save then raises 3008.
  if (e->recorded && (recording.empty() || !platform::sys::fileReadable(recording))) e->recorded = false;
  if (!e->recorded) return RaiseRuntimeError(3008);
  std::string bytes;
  // A copy that cannot be made is reported, not passed over.
  if (!file || !*file || !platform::sys::readFile(recording, bytes) ||
      !platform::sys::writeFileReplacing(file, bytes))
    RaiseRuntimeError(104);
}

}  // namespace vexlor
