/*
 * Implements SoundBuffer on OpenAL. create checks the format and uploads the PCM into an
 * AudioData: two stereo side images for a flat sound, one mono buffer for a spatial one. Impl owns
 * the sources that play those buffers. Duplicates share one AudioData through shared_ptr, so its
 * buffers are deleted only with the last copy, while each copy keeps its own sources, levels and
 * cursor. A flat buffer drives its two sources as a pair: gains and pitch change inside
 * deferred-update batches, and starting, pausing and seeking use the vector calls. A spatial
 * buffer joins the device's spatial list, holds its 3D settings until commit sends them, and
 * leaves the list in its destructor.
 */
#include "platform/audio/sound_buffer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/audio/device_core.h"

namespace vexlor::platform::audio {

namespace {

using detail::Device;

// Means no seek is waiting. It never equals a real frame, because setPlayPosition accepts only
// frames below frames, which is itself a uint32.
constexpr std::uint32_t kNoOffset = std::numeric_limits<std::uint32_t>::max();

// The OpenAL buffers of one sound, shared by its duplicates. A flat sound has two stereo
// buffers, each with the other side silent; a spatial sound one mono buffer.
struct AudioData {
  // Holding the device keeps it alive for as long as any buffer that was made on it.
  std::shared_ptr<Device> device;
  ALuint buffers[2] = {};
  // Number of buffers actually generated. The destructor deletes only these, so a failed
  // alGenBuffers leaves nothing to delete.
  int count = 0;
  PcmFormat format;
  std::uint32_t size = 0;    // bytes as given
  // size / blockAlign. Example: 1001 bytes of 16-bit stereo (blockAlign 4) give 250 frames, and
  // the last byte counts only in size.
  std::uint32_t frames = 0;  // whole frames played

  AudioData() = default;
  AudioData(const AudioData&) = delete;
  AudioData& operator=(const AudioData&) = delete;
  ~AudioData() {
    if (count) alDeleteBuffers(count, buffers);
  }
};

bool validFormat(const PcmFormat& f) {
  // Example: 2 channels, 16 bits, 44100 Hz passes; 24 bits or a rate of 50 fails.
  return (f.channels == 1 || f.channels == 2) && (f.bitsPerSample == 8 || f.bitsPerSample == 16) &&
         f.rate >= kMinFrequency && f.rate <= kMaxFrequency;
}

// One side of a flat sound as a stereo buffer: the side's samples (a mono sound's
// samples on either side) in its own slot, silence in the other.
std::vector<std::uint8_t> sideImage(const PcmFormat& f, const std::uint8_t* data,
                                    std::uint32_t frames, int side) {
  const int bytes = f.bitsPerSample / 8;
  // 8-bit PCM is unsigned, so its silence is the midpoint 128; 16-bit silence is 0.
  const std::uint8_t silence = f.bitsPerSample == 8 ? 128 : 0;
  std::vector<std::uint8_t> out(std::size_t(frames) * 2 * bytes, silence);
  // A mono source supplies its single channel to both sides.
  const int from = f.channels == 2 ? side : 0;
  for (std::uint32_t i = 0; i < frames; ++i) {
    const std::uint8_t* in = data + std::size_t(i) * f.blockAlign() + from * bytes;
    // Output frame i holds two samples, left then right. Example, 16-bit: side 1 of frame i goes
    // at byte (2i+1)×2.
    std::memcpy(out.data() + (std::size_t(i) * 2 + side) * bytes, in, bytes);
  }
  return out;
}

}  // namespace

struct SoundBuffer::Impl : detail::SpatialSource {
  std::shared_ptr<AudioData> audio;
  Kind kind = Kind::Flat;
  ALuint sources[2] = {};
  int sourceCount = 0;
  int volume = 0, pan = 0, frequency = 0;
  std::uint32_t pendingOffset = kNoOffset;  // frames; set while stopped, taken by play

  // Spatial settings: what was asked for and is waiting for the next commit.
  Vector3 position, velocity;
  float minDistance = 1.0f, maxDistance = 1e9f;
  bool dirty = false;
  float sentRolloff = -1.0f;

  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  ~Impl() override {
    if (kind == Kind::Spatial && audio) {
      // Only spatial sources were added to this list in makeSources. Removing this one stops the
      // device from committing through a destroyed source.
      auto& list = audio->device->spatial;
      list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    if (sourceCount) {
      alSourceStopv(sourceCount, sources);
      alDeleteSources(sourceCount, sources);
    }
  }

  // Needs audio and kind set first. Clearing the error state first means the check below sees only
  // alGenSources' own errors. sourceCount is set only on success, so the destructor deletes only
  // sources that exist.
  bool makeSources() {
    alGetError();
    alGenSources(kind == Kind::Flat ? 2 : 1, sources);
    if (alGetError() != AL_NO_ERROR) return false;
    sourceCount = kind == Kind::Flat ? 2 : 1;
    // Source i plays buffer i: source 0 the left image, source 1 the right.
    for (int i = 0; i < sourceCount; ++i) alSourcei(sources[i], AL_BUFFER, ALint(audio->buffers[i]));
    if (kind == Kind::Flat) {
      for (int i = 0; i < 2; ++i) {
        // Direct channels send each stereo image straight to the outputs without OpenAL panning;
        // relative at the origin with rolloff 0 keeps distance from changing the level.
        alSourcei(sources[i], AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
        alSourcei(sources[i], AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(sources[i], AL_ROLLOFF_FACTOR, 0.0f);
        alSource3f(sources[i], AL_POSITION, 0, 0, 0);
      }
    } else {
      audio->device->spatial.push_back(this);
      // Sends the position and distances right away, so a new or duplicated spatial source is
      // placed without waiting for a commit.
      sendSpatial(audio->device->listener);
    }
    applyGains();
    applyFrequency();
    // Reports any error raised by the calls above. On failure the destructor still deletes the
    // sources and, for a spatial source, removes this from the list.
    return alGetError() == AL_NO_ERROR;
  }

  ALint state() const {
    // This stays the result if the query does not fill it in.
    ALint s = AL_INITIAL;
    alGetSourcei(sources[0], AL_SOURCE_STATE, &s);
    return s;
  }

  void applyGains() {
    const float level = detail::gainOfHundredths(volume);
    if (kind == Kind::Spatial) {
      alSourcef(sources[0], AL_GAIN, level);
      return;
    }
    // A positive pan lowers only the left side and a negative pan only the right. Example: pan 600
    // gives left = level × gainOfHundredths(-600) and right = level.
    const float left = level * (pan > 0 ? detail::gainOfHundredths(-pan) : 1.0f);
    const float right = level * (pan < 0 ? detail::gainOfHundredths(pan) : 1.0f);
    // Batches both gain changes so they land in the same mix.
    alDeferUpdatesSOFT();
    alSourcef(sources[0], AL_GAIN, left);
    alSourcef(sources[1], AL_GAIN, right);
    alProcessUpdatesSOFT();
  }

  // Both sides must change rate in the same mix, or they drift apart for good.
  void applyFrequency() {
    // Example: 44100 Hz on a 22050 Hz sound gives pitch 2.0.
    const float pitch = float(frequency) / float(audio->format.rate);
    alDeferUpdatesSOFT();
    for (int i = 0; i < sourceCount; ++i) alSourcef(sources[i], AL_PITCH, pitch);
    alProcessUpdatesSOFT();
  }

  void setOffset(std::uint32_t frame) {
    for (int i = 0; i < sourceCount; ++i) alSourcei(sources[i], AL_SAMPLE_OFFSET, ALint(frame));
  }

  void sendSpatial(const detail::ListenerSettings& listener) {
    float v[3];
    detail::toOpenAL(position, v);
    alSourcefv(sources[0], AL_POSITION, v);
    detail::toOpenAL(velocity, v);
    alSourcefv(sources[0], AL_VELOCITY, v);
    alSourcef(sources[0], AL_REFERENCE_DISTANCE, minDistance);
    alSourcef(sources[0], AL_MAX_DISTANCE, maxDistance);
    alSourcef(sources[0], AL_ROLLOFF_FACTOR, listener.rolloff);
    // Remembered so commit can tell when the listener's rolloff has changed since the last send.
    sentRolloff = listener.rolloff;
    dirty = false;
  }

  void commit(const detail::ListenerSettings& listener) override {
    // Sends only when a setter marked the settings dirty or the listener's rolloff changed.
    if (dirty || sentRolloff != listener.rolloff) sendSpatial(listener);
  }
};

SoundBuffer::SoundBuffer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SoundBuffer::~SoundBuffer() = default;

std::unique_ptr<SoundBuffer> SoundBuffer::create(Kind kind, const PcmFormat& format,
                                                 const std::uint8_t* data, std::size_t size) {
  std::shared_ptr<Device> device = detail::currentDevice();
  if (!device || !data || !validFormat(format)) return nullptr;
  if (kind == Kind::Spatial && format.channels != 1) return nullptr;
  // size is stored as a uint32 and reported by size(), so larger data is refused.
  if (size > std::numeric_limits<std::uint32_t>::max()) return nullptr;
  const std::uint32_t frames = std::uint32_t(size / format.blockAlign());
  if (frames == 0) return nullptr;

  auto audio = std::make_shared<AudioData>();
  audio->device = device;
  audio->format = format;
  audio->size = std::uint32_t(size);
  audio->frames = frames;
  alGetError();
  if (kind == Kind::Flat) {
    alGenBuffers(2, audio->buffers);
    // If generation fails, count stays 0 and the destructor deletes nothing.
    if (alGetError() != AL_NO_ERROR) return nullptr;
    audio->count = 2;
    const ALenum alFormat = format.bitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
    for (int side = 0; side < 2; ++side) {
      const std::vector<std::uint8_t> image = sideImage(format, data, frames, side);
      alBufferData(audio->buffers[side], alFormat, image.data(), ALsizei(image.size()), format.rate);
    }
  } else {
    alGenBuffers(1, audio->buffers);
    if (alGetError() != AL_NO_ERROR) return nullptr;
    audio->count = 1;
    const ALenum alFormat = format.bitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    // Uploads only whole frames, so a trailing partial frame is dropped here.
    alBufferData(audio->buffers[0], alFormat, data, ALsizei(frames * format.blockAlign()),
                 format.rate);
  }
  // On failure the AudioData is released here and its destructor deletes the buffers.
  if (alGetError() != AL_NO_ERROR) return nullptr;

  auto impl = std::make_unique<Impl>();
  impl->audio = std::move(audio);
  impl->kind = kind;
  // Starting at the recorded rate gives pitch 1.
  impl->frequency = format.rate;
  if (!impl->makeSources()) return nullptr;
  return std::unique_ptr<SoundBuffer>(new SoundBuffer(std::move(impl)));
}

std::unique_ptr<SoundBuffer> SoundBuffer::duplicate() const {
  // pendingOffset and the play state are not copied, so the new buffer starts stopped at frame 0.
  auto impl = std::make_unique<Impl>();
  impl->audio = impl_->audio;
  impl->kind = impl_->kind;
  impl->volume = impl_->volume;
  impl->pan = impl_->pan;
  impl->frequency = impl_->frequency;
  impl->position = impl_->position;
  impl->velocity = impl_->velocity;
  impl->minDistance = impl_->minDistance;
  impl->maxDistance = impl_->maxDistance;
  if (!impl->makeSources()) return nullptr;
  return std::unique_ptr<SoundBuffer>(new SoundBuffer(std::move(impl)));
}

SoundBuffer::Kind SoundBuffer::kind() const { return impl_->kind; }
const PcmFormat& SoundBuffer::format() const { return impl_->audio->format; }
std::uint32_t SoundBuffer::size() const { return impl_->audio->size; }

void SoundBuffer::play(bool looping) {
  Impl& s = *impl_;
  // Set on every call, so a buffer that is already playing still takes the new looping choice.
  for (int i = 0; i < s.sourceCount; ++i) alSourcei(s.sources[i], AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
  if (s.state() == AL_PLAYING) return;
  // Both sides start in the same mix; a paused pair goes on from where it was held.
  alSourcePlayv(s.sourceCount, s.sources);
  // Any offset set while stopped has been taken by this play.
  s.pendingOffset = kNoOffset;
}

void SoundBuffer::stop() {
  Impl& s = *impl_;
  // Pausing keeps the offset where it is, which a later play resumes from.
  if (s.state() == AL_PLAYING) alSourcePausev(s.sourceCount, s.sources);
}

bool SoundBuffer::isPlaying() const { return impl_->state() == AL_PLAYING; }

bool SoundBuffer::setPlayPosition(std::uint32_t bytes) {
  Impl& s = *impl_;
  const std::uint32_t frame = bytes / std::uint32_t(s.audio->format.blockAlign());
  // Example: 1001 bytes with blockAlign 4 gives frame 250; with 250 frames that is the end, so the
  // call fails.
  if (bytes >= s.audio->size || frame >= s.audio->frames) return false;
  switch (s.state()) {
    case AL_PLAYING:
      // Moving both sides while they play could land the moves in different mixes.
      alSourcePausev(s.sourceCount, s.sources);
      s.setOffset(frame);
      alSourcePlayv(s.sourceCount, s.sources);
      break;
    case AL_PAUSED:
      s.setOffset(frame);
      break;
    default:
      // Stopped: OpenAL keeps the offset for the next play but reports 0 until then.
      s.setOffset(frame);
      s.pendingOffset = frame;
      break;
  }
  return true;
}

std::uint32_t SoundBuffer::playPosition() const {
  const Impl& s = *impl_;
  const std::uint32_t align = std::uint32_t(s.audio->format.blockAlign());
  const ALint st = s.state();
  // Stopped or never played: the offset last set, in bytes, or 0 if none is waiting.
  if (st != AL_PLAYING && st != AL_PAUSED) return s.pendingOffset == kNoOffset ? 0 : s.pendingOffset * align;
  ALint offset = 0;
  // Reads only the first source, since both sides are always started, paused and moved together.
  alGetSourcei(s.sources[0], AL_SAMPLE_OFFSET, &offset);
  return std::uint32_t(std::max(offset, 0)) * align;
}

bool SoundBuffer::setVolume(int hundredths) {
  // Example: -10000 is accepted, while 1 or -10001 fails and leaves the volume unchanged.
  if (hundredths < -10000 || hundredths > 0) return false;
  impl_->volume = hundredths;
  impl_->applyGains();
  return true;
}

int SoundBuffer::volume() const { return impl_->volume; }

bool SoundBuffer::setPan(int hundredths) {
  // Spatial buffers refuse every pan, so pan() for them stays 0.
  if (impl_->kind == Kind::Spatial || hundredths < -10000 || hundredths > 10000) return false;
  impl_->pan = hundredths;
  impl_->applyGains();
  return true;
}

int SoundBuffer::pan() const { return impl_->kind == Kind::Spatial ? 0 : impl_->pan; }

bool SoundBuffer::setFrequency(int hertz) {
  if (hertz < kMinFrequency || hertz > kMaxFrequency) return false;
  impl_->frequency = hertz;
  impl_->applyFrequency();
  return true;
}

int SoundBuffer::frequency() const { return impl_->frequency; }

void SoundBuffer::setPosition(const Vector3& position) {
  if (impl_->kind != Kind::Spatial) return;
  impl_->position = position;
  // Only marks the change; commit sends it.
  impl_->dirty = true;
}

void SoundBuffer::setVelocity(const Vector3& velocity) {
  if (impl_->kind != Kind::Spatial) return;
  impl_->velocity = velocity;
  impl_->dirty = true;
}

void SoundBuffer::setMinDistance(float distance) {
  // !(distance > 0) also rejects NaN, which distance <= 0 would let through.
  if (impl_->kind != Kind::Spatial || !(distance > 0)) return;
  impl_->minDistance = distance;
  impl_->dirty = true;
}

void SoundBuffer::setMaxDistance(float distance) {
  if (impl_->kind != Kind::Spatial || !(distance > 0)) return;
  impl_->maxDistance = distance;
  impl_->dirty = true;
}

}  // namespace vexlor::platform::audio
