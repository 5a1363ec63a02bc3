// Audio output on OpenAL Soft: the device, the listener, and the deferred 3D changes.
// Sound buffers are in sound_buffer.h, music streams in music_stream.h, CD audio in
// cd_audio.h, wave files in wave_file.h and recording in recorder.h.
//
// Devices. The process has one audio device, opened by the first acquireDevice and
// closed when the last user releases it and everything made on it is gone. Which device
// is chosen by VEXLOR_AUDIO:
//   unset or "auto"  the default output when the machine has somewhere to send sound
//                    (a sound card or a sound server), else the silent device
//   "output"         the default output even without those signs, else the silent device
//   "silent"         the silent device: OpenAL's loopback device rendered and thrown away
//                    by a clock thread in real time, so sounds play, loop and end on time
//                    with nothing to hear
//   "loopback"       the loopback device with nobody rendering it: time moves only when
//                    the program calls renderLoopback (tests check real samples this way)
//   "none"           no device at all
// Output goes out at the device's rate; the silent and loopback devices mix at
// kDefaultRate unless a rate is asked for.
//
// Coordinates are the engine's: left-handed, x right, y up, z forward (away from the
// viewer). Distances are in the units the caller chooses; the listener's distance factor
// says how many metres one unit is (it scales the speed of sound).
//
// Threads. One worker thread per device (the feeder) wakes every 10 ms. It touches only
// the music streams registered with the device: it holds the device's stream-list mutex
// while it walks the list, and each stream's own mutex while it services that stream
// (unqueues played OpenAL buffers, decodes the next blocks into them and queues them,
// restarts the source after an underrun, and marks the stream ended when its decoder is
// drained and its queue has played out). The engine's thread holds a stream's mutex for
// every call on that stream, and removes a stream from the list (under the list mutex)
// before destroying it. With the silent device the same thread also renders the elapsed
// time into a scratch buffer of its own. Recording runs on SDL's capture thread, which
// only appends captured samples to the recorder's sample store under the recorder's mutex
// (recorder.h). Everything else in this layer (sound buffers, the listener, deferred 3D
// changes, CD commands) belongs to the engine's thread. OpenAL itself is thread-safe.
#pragma once

namespace vexlor::platform::audio {

enum class DeviceKind { None, Output, Silent, Loopback };

inline constexpr int kDefaultRate = 44100;

// Opens the device on first use (as VEXLOR_AUDIO says) and counts one more user. Returns
// the kind in use; None means there is nothing to play on (and no user was counted).
DeviceKind acquireDevice();
// Opens this kind on first use instead (tests). A device already open is kept whatever
// kind it is.
DeviceKind acquireDevice(DeviceKind kind, int rate = kDefaultRate);
// One user fewer; the device closes with the last one, once every sound buffer and
// stream made on it has been destroyed.
void releaseDevice();

DeviceKind deviceKind();  // None while no device is open
int deviceRate();         // output frames per second; 0 without a device

// Loopback device only: mixes the next `frames` frames as interleaved stereo floats
// (left, right) into out, servicing the music streams between small slices so they
// never run dry. False (and nothing written) on any other device.
bool renderLoopback(float* out, int frames);

// ---- Listener and 3D changes --------------------------------------------------------
// Every 3D setting (these, and the 3D settings of sound buffers) is held until
// commitDeferred sends all of them at once. Without a device they are dropped.

struct Vector3 {
  float x = 0, y = 0, z = 0;
};

void setListenerPosition(const Vector3& position);
void setListenerVelocity(const Vector3& velocity);
void setListenerOrientation(const Vector3& front, const Vector3& top);
void setRolloffFactor(float factor);   // 1: real-world fall-off with distance
void setDopplerFactor(float factor);   // 1: real-world Doppler shift
void setDistanceFactor(float metres);  // metres per unit
void commitDeferred();

}  // namespace vexlor::platform::audio
