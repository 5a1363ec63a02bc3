#include "platform/audio/music_stream.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/audio/decoder.h"
#include "platform/audio/device_core.h"

namespace vexlor::platform::audio {

namespace {

// Four blocks of 4096 frames: about a third of a second queued at 44.1 kHz, far more than
// the feeder's 10 ms between services.
constexpr int kQueueBuffers = 4;
constexpr int kBlockFrames = 4096;

bool isMidi(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) return false;
  unsigned char head[12] = {};
  const std::size_t n = std::fread(head, 1, sizeof head, f.get());
  if (n >= 4 && std::memcmp(head, "MThd", 4) == 0) return true;
  return n >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "RMID", 4) == 0;
}

}  // namespace

struct MusicStream::Impl : detail::Serviced {
  std::shared_ptr<detail::Device> device;
  mutable std::mutex mutex;  // everything below
  std::unique_ptr<detail::Decoder> decoder;
  ALuint source = 0;
  ALuint buffers[kQueueBuffers] = {};
  std::vector<ALuint> idle;
  std::vector<std::int16_t> block;
  State state = State::Stopped;
  bool drained = false;    // the decoder has handed out its last frame
  bool ended = false;      // ... and the queue has played out
  bool completed = false;  // an end not yet taken

  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  ~Impl() override {
    if (source) {
      alSourceStop(source);
      alSourcei(source, AL_BUFFER, 0);
      alDeleteSources(1, &source);
    }
    alDeleteBuffers(kQueueBuffers, buffers);
  }

  void service() override {
    std::lock_guard<std::mutex> lock(mutex);
    serviceLocked();
  }

  // Buffers the source has played go back to the idle list.
  void reclaimPlayedBuffers() {
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
      ALuint b = 0;
      alSourceUnqueueBuffers(source, 1, &b);
      idle.push_back(b);
    }
  }

  void serviceLocked() {
    if (state != State::Running || ended) return;
    reclaimPlayedBuffers();
    while (!idle.empty() && !drained) {
      const int frames = decoder->read(block.data(), kBlockFrames);
      if (frames <= 0) {
        drained = true;
        break;
      }
      const ALuint b = idle.back();
      idle.pop_back();
      alBufferData(b, AL_FORMAT_STEREO16, block.data(), frames * 4, decoder->rate());
      alSourceQueueBuffers(source, 1, &b);
    }
    ALint queued = 0, st = AL_STOPPED;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(source, AL_SOURCE_STATE, &st);
    if (st == AL_PLAYING) return;
    if (queued > 0) {
      alSourcePlay(source);  // the start, or after the queue ran dry
    } else if (drained) {
      ended = true;
      completed = true;
    }
  }

  // Drops whatever is queued.
  void flush() {
    alSourceStop(source);
    reclaimPlayedBuffers();
    alSourceRewind(source);
  }
};

MusicStream::MusicStream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

MusicStream::~MusicStream() {
  // Out of the feeder's reach before anything is torn down.
  impl_->device->removeStream(impl_.get());
}

std::unique_ptr<MusicStream> MusicStream::openFile(const std::string& path) {
  const std::shared_ptr<detail::Device> device = detail::currentDevice();
  if (!device) return nullptr;
  std::unique_ptr<detail::Decoder> decoder;
  if (isMidi(path)) {
    decoder = detail::openMidiDecoder(path, device->rate);
  } else {
    decoder = detail::openSoundFileDecoder(path);
    if (!decoder) decoder = detail::openModuleDecoder(path, device->rate);
  }
  return decoder ? open(std::move(decoder)) : nullptr;
}

std::unique_ptr<MusicStream> MusicStream::open(std::unique_ptr<detail::Decoder> decoder) {
  std::shared_ptr<detail::Device> device = detail::currentDevice();
  if (!device || !decoder) return nullptr;
  auto impl = std::make_unique<Impl>();
  alGetError();
  alGenBuffers(kQueueBuffers, impl->buffers);
  if (alGetError() != AL_NO_ERROR) return nullptr;
  alGenSources(1, &impl->source);
  if (alGetError() != AL_NO_ERROR) {
    impl->source = 0;
    return nullptr;
  }
  // Straight to the output channels, as recorded.
  alSourcei(impl->source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
  alSourcei(impl->source, AL_SOURCE_RELATIVE, AL_TRUE);
  alSourcef(impl->source, AL_ROLLOFF_FACTOR, 0.0f);
  impl->idle.assign(impl->buffers, impl->buffers + kQueueBuffers);
  impl->block.resize(std::size_t(kBlockFrames) * 2);
  impl->decoder = std::move(decoder);
  impl->device = device;
  device->addStream(impl.get());
  return std::unique_ptr<MusicStream>(new MusicStream(std::move(impl)));
}

void MusicStream::run() {
  Impl& s = *impl_;
  std::lock_guard<std::mutex> lock(s.mutex);
  // At the end there is nothing to play: the end is reported again, so whoever runs it
  // hears of it (and can rewind to loop).
  if (s.ended) {
    s.state = State::Running;
    s.completed = true;
    return;
  }
  if (s.state == State::Running) return;
  s.state = State::Running;
  ALint st = AL_INITIAL;
  alGetSourcei(s.source, AL_SOURCE_STATE, &st);
  if (st == AL_PAUSED) alSourcePlay(s.source);
  s.serviceLocked();
}

void MusicStream::pause() {
  Impl& s = *impl_;
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.state == State::Running) alSourcePause(s.source);
  s.state = State::Paused;
}

void MusicStream::stop() {
  Impl& s = *impl_;
  std::lock_guard<std::mutex> lock(s.mutex);
  // Held, not flushed: what is queued is the next thing to be heard.
  if (s.state == State::Running) alSourcePause(s.source);
  s.state = State::Stopped;
}

void MusicStream::rewind() {
  Impl& s = *impl_;
  std::lock_guard<std::mutex> lock(s.mutex);
  s.flush();
  s.decoder->rewind();
  s.drained = s.ended = s.completed = false;
  s.serviceLocked();
}

MusicStream::State MusicStream::state() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->state;
}

bool MusicStream::ended() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->ended;
}

bool MusicStream::takeCompleted() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  const bool c = impl_->completed;
  impl_->completed = false;
  return c;
}

bool MusicStream::setRate(double rate) {
  if (!(rate > 0)) return false;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  alSourcef(impl_->source, AL_PITCH, float(rate));
  return true;
}

bool MusicStream::setVolume(int hundredths) {
  if (hundredths < -10000 || hundredths > 0) return false;
  setGain(detail::gainOfHundredths(hundredths));
  return true;
}

void MusicStream::setGain(float gain) {
  if (!(gain >= 0)) gain = 0;
  if (gain > 1) gain = 1;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  alSourcef(impl_->source, AL_GAIN, gain);
}

}  // namespace vexlor::platform::audio
