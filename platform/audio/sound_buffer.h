// Sound buffers: PCM held by the device and played by number of bytes, as a game's
// sound effects expect.
//
// A flat (2D) buffer has a volume, a pan and a frequency. Volume is in hundredths of a
// decibel, -10000 (silence) to 0 (as recorded). Pan is in hundredths of a decibel too,
// -10000 to 10000: 0 plays both channels at full level, a negative pan lowers the right
// channel by that much and a positive one the left; a mono sound feeds both channels.
// Each side is its own OpenAL source fed straight to its output channel, the two started,
// stopped and moved together, so the levels are exact rather than OpenAL's own panning.
//
// A spatial (3D) buffer is mono, has a volume and a frequency but no pan, and is placed
// around the listener (audio.h); its 3D settings wait for commitDeferred. Distance
// fall-off: full level inside the minimum distance, then minimum / (minimum + rolloff x
// (distance - minimum)), no further fall-off beyond the maximum distance.
//
// Play, stop and position follow a cursor in bytes of the buffer's PCM: stop holds the
// cursor where it is, play goes on from it, a single play that reaches the end stops and
// goes back to the start, a looping play wraps at the end of the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/audio/audio.h"

namespace vexlor::platform::audio {

// Uncompressed PCM as buffers take it: 8-bit unsigned or 16-bit signed little-endian
// samples, one or two channels interleaved.
struct PcmFormat {
  int channels = 0;
  int bitsPerSample = 0;
  int rate = 0;
  int blockAlign() const { return channels * bitsPerSample / 8; }
};

// Rates a buffer can be made at and played at.
inline constexpr int kMinFrequency = 100;
inline constexpr int kMaxFrequency = 200000;

class SoundBuffer {
 public:
  enum class Kind { Flat, Spatial };

  // Copies size bytes of PCM into a new buffer. Null without a device, for a format
  // buffers do not take (spatial buffers take only mono), or without a whole frame.
  // A trailing partial frame is not played but counts in size().
  static std::unique_ptr<SoundBuffer> create(Kind kind, const PcmFormat& format,
                                             const std::uint8_t* data, std::size_t size);
  ~SoundBuffer();

  // A new buffer sharing this one's audio, with this one's levels, stopped at the start.
  std::unique_ptr<SoundBuffer> duplicate() const;

  Kind kind() const;
  const PcmFormat& format() const;
  std::uint32_t size() const;  // bytes

  // Plays on from the cursor; looping wraps at the end. A buffer already playing only
  // takes the new looping choice.
  void play(bool looping);
  void stop();  // holds the cursor
  bool isPlaying() const;
  // The cursor in bytes, rounded down to a whole frame. False (nothing changes) at or
  // beyond the end.
  bool setPlayPosition(std::uint32_t bytes);
  std::uint32_t playPosition() const;

  // False (nothing changes) outside the ranges above. Spatial buffers ignore pan.
  bool setVolume(int hundredths);
  int volume() const;
  bool setPan(int hundredths);
  int pan() const;  // 0 for a spatial buffer
  bool setFrequency(int hertz);  // kMinFrequency to kMaxFrequency
  int frequency() const;

  // Spatial buffers only, held until commitDeferred. Minimum distance defaults to 1,
  // maximum to 1e9.
  void setPosition(const Vector3& position);
  void setVelocity(const Vector3& velocity);
  void setMinDistance(float distance);
  void setMaxDistance(float distance);

  struct Impl;

 private:
  explicit SoundBuffer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace vexlor::platform::audio
