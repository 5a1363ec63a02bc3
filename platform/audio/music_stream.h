// Music streams: long pieces decoded block by block on the device's feeder thread (see
// audio.h) into a queue of OpenAL buffers.
//
// What plays: wave, FLAC, Ogg Vorbis, Opus and MP3 files through libsndfile; tracker
// modules (MOD, XM, S3M, IT and the other kinds libopenmpt reads) through libopenmpt;
// standard MIDI files through FluidSynth with the General MIDI SoundFont TimGM6mb
// (/usr/share/sounds/sf2). The file's content decides, not its name. Mono pieces play on
// both channels at full level; pieces with more than two channels play their first two.
//
// A stream is stopped, paused or running. Running a stream plays on from where it is; a
// stream that has played to its end stays there (running, silent) until it is rewound,
// and every time it reaches the end while running it posts one completion, which
// takeCompleted hands out once. Running a stream that is at its end (running or not)
// posts a new completion at once.
#pragma once

#include <memory>
#include <string>

namespace vexlor::platform::audio {

namespace detail {
class Decoder;
}

class MusicStream {
 public:
  enum class State { Stopped, Paused, Running };

  // Null when no decoder takes the file or there is no device.
  static std::unique_ptr<MusicStream> openFile(const std::string& path);
  // A stream over a decoder of the layer's own (CD tracks).
  static std::unique_ptr<MusicStream> open(std::unique_ptr<detail::Decoder> decoder);
  ~MusicStream();

  void run();
  void pause();
  void stop();    // holds the place in the piece
  void rewind();  // back to the start; a running stream plays on from there
  State state() const;
  bool ended() const;  // played to its end (and not rewound since)
  bool takeCompleted();

  // Playback rate, pitch moving with it; 1 is as recorded. False (nothing changes) for a
  // rate that is not above 0.
  bool setRate(double rate);
  // Level in hundredths of a decibel, -10000 (silence) to 0; false (nothing changes)
  // outside that range.
  bool setVolume(int hundredths);
  void setGain(float gain);  // linear, 0 to 1

  struct Impl;

 private:
  explicit MusicStream(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace vexlor::platform::audio
