// Recording through SDL2's audio capture (recorder.h). A build without SDL2 has
// recorder_absent.cpp instead.
#include "platform/audio/recorder.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/audio/wave_file.h"

namespace vexlor::platform::audio {

namespace {

// One recording's state, kept in the single static instance below. device and audioStarted are
// used only from the engine thread. capture also writes samples from SDL's thread and reads
// target, so every access to those two holds mutex.
struct Recording {
  SDL_AudioDeviceID device = 0;
  bool audioStarted = false;
  std::mutex mutex;  // samples and target, shared with SDL's capture thread
  std::vector<std::int16_t> samples;
  std::size_t target = 0;
};

Recording& recording() {
  static Recording r;
  return r;
}

// SDL's capture thread.
void capture(void* user, Uint8* stream, int length) {
  auto* r = static_cast<Recording*>(user);
  std::lock_guard<std::mutex> lock(r->mutex);
  // length is in bytes and each sample takes 2 of them, so 2048 bytes offer 1024 samples; a
  // negative length offers none.
  const std::size_t offered = std::size_t(std::max(length, 0)) / 2;
  // Samples still wanted before target; min keeps this at 0 instead of wrapping once samples has
  // reached target. Anything beyond it is dropped, so samples never grows past target.
  const std::size_t room = r->target - std::min(r->target, r->samples.size());
  const std::size_t n = std::min(offered, room);
  const auto* in = reinterpret_cast<const std::int16_t*>(stream);
  r->samples.insert(r->samples.end(), in, in + n);
}

}  // namespace

bool startRecording(int milliseconds) {
  // Releases any earlier device and subsystem and empties the old samples before a new device is
  // opened.
  closeRecording();
  Recording& r = recording();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  // Set only after the subsystem started, so closeRecording quits only what this call started.
  r.audioStarted = true;
  SDL_AudioSpec want{};
  want.freq = kRecordingFormat.rate;
  want.format = AUDIO_S16SYS;
  want.channels = Uint8(kRecordingFormat.channels);
  want.samples = 1024;
  want.callback = capture;
  want.userdata = &r;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts whatever the device does into our format.
  r.device = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
  if (r.device == 0) {
    // Quits the audio subsystem started above.
    closeRecording();
    return false;
  }
  {
    // The device opens paused, so target is in place before the unpause below lets capture run.
    std::lock_guard<std::mutex> lock(r.mutex);
    r.samples.clear();
    // Example: 1000 ms at 22050 Hz gives 22050 samples and 500 ms gives 11025; the 64-bit product
    // keeps long lengths from overflowing int.
    r.target = milliseconds > 0 ? std::size_t(std::int64_t(milliseconds) * kRecordingFormat.rate / 1000) : 0;
  }
  SDL_PauseAudioDevice(r.device, 0);
  return true;
}

bool recordingOpen() { return recording().device != 0; }

std::size_t recordedFrames() {
  Recording& r = recording();
  std::lock_guard<std::mutex> lock(r.mutex);
  // With one channel, each sample is one frame.
  return r.samples.size();
}

void stopRecording() {
  Recording& r = recording();
  // Once this returns SDL calls us no more while the device is paused.
  if (r.device) SDL_PauseAudioDevice(r.device, 1);
}

bool saveRecording(const std::string& path) {
  Recording& r = recording();
  if (!r.device) return false;
  // Held through the write, so capture cannot append or reallocate samples while they are being
  // written.
  std::lock_guard<std::mutex> lock(r.mutex);
  WaveFormat f;
  f.formatTag = kFormatPcm;
  f.channels = std::uint16_t(kRecordingFormat.channels);
  f.samplesPerSecond = std::uint32_t(kRecordingFormat.rate);
  f.blockAlign = std::uint16_t(kRecordingFormat.blockAlign());
  // Mono 16-bit: blockAlign 2, so 22050 × 2 = 44100 bytes a second.
  f.averageBytesPerSecond = f.samplesPerSecond * f.blockAlign;
  f.bitsPerSample = std::uint16_t(kRecordingFormat.bitsPerSample);
  return writeWaveFile(path, f, reinterpret_cast<const std::uint8_t*>(r.samples.data()),
                       r.samples.size() * sizeof(std::int16_t));
}

void closeRecording() {
  Recording& r = recording();
  // Closed before the store is cleared, so no late callback can append to the emptied store.
  if (r.device) SDL_CloseAudioDevice(r.device);  // waits for the capture thread
  r.device = 0;
  if (r.audioStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  r.audioStarted = false;
  std::lock_guard<std::mutex> lock(r.mutex);
  r.samples.clear();
  // Releases the memory; clear alone keeps the capacity.
  r.samples.shrink_to_fit();
  r.target = 0;
}

}  // namespace vexlor::platform::audio
