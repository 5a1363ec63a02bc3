/*
 * Answers text commands for CD audio with libcdio: sendCdCommand splits a command into lowercase
 * words, opens the disc on demand, and plays a range by wrapping a fresh libcdio handle in a
 * CdDecoder fed to a MusicStream. One static CdState holds whether the device is open, the disc's
 * track table, the time format positions are read in, the stream and the volume. The disc comes
 * from the image named by VEXLOR_CD_IMAGE, else the default drive; close drops the stream and
 * forgets the disc.
 */
#include "platform/audio/cd_audio.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/audio/decoder.h"
#include "platform/audio/music_stream.h"

namespace vexlor::platform::audio {

namespace {

// Error numbers; callers only tell zero from non-zero.
enum : int {
  kOk = 0,
  kUnknownCommand = 1,
  kBadDevice = 2,
  kNotReady = 3,
  kBadArgument = 4,
  kAlreadyOpen = 5,
};

constexpr int kFramesPerSector = CDIO_CD_FRAMESIZE_RAW / 4;  // 588 stereo frames
constexpr int kSectorsPerSecond = CDIO_CD_FRAMES_PER_SEC;    // 75

struct Track {
  lsn_t start = 0;
  bool audio = true;
};

struct Disc {
  std::string source;  // image path or drive
  driver_id_t driver = DRIVER_UNKNOWN;
  int firstTrack = 1;
  std::vector<Track> tracks;
  lsn_t leadout = 0;
};

void quietLog(cdio_log_level_t, const char*) {}

CdIo_t* openSource(const std::string& source, driver_id_t driver) {
  // libcdio's log is silenced once per process; an empty source lets libcdio choose the device.
  static std::once_flag quiet;
  std::call_once(quiet, [] { cdio_log_set_handler(quietLog); });
  return cdio_open(source.empty() ? nullptr : source.c_str(), driver);
}

class CdDecoder : public detail::Decoder {
 public:
  // The decoder owns the libcdio handle and destroys it with itself.
  CdDecoder(CdIo_t* cd, const Disc& disc, lsn_t start, lsn_t end)
      : cd_(cd), tracks_(disc.tracks), start_(start), end_(end), next_(start) {}
  ~CdDecoder() override { cdio_destroy(cd_); }
  int rate() const override { return 44100; }

  int read(std::int16_t* out, int frames) override {
    // Reads whole sectors only: a request for 1000 frames reads one sector of 588 frames, and a
    // request below 588 frames, like the end of the range, returns 0.
    const lsn_t sectors = std::min<lsn_t>(frames / kFramesPerSector, end_ - next_);
    if (sectors <= 0) return 0;
    for (lsn_t i = 0; i < sectors; ++i) {
      std::int16_t* at = out + std::size_t(i) * kFramesPerSector * 2;
      const lsn_t lsn = next_ + i;
      // Sectors of data tracks and failed reads become silence, so playback keeps its timing.
      if (!isAudio(lsn) || cdio_read_audio_sectors(cd_, at, lsn, 1) != DRIVER_OP_SUCCESS)
        std::memset(at, 0, CDIO_CD_FRAMESIZE_RAW);
    }
    next_ += sectors;
    return int(sectors) * kFramesPerSector;
  }

  bool rewind() override {
    next_ = start_;
    return true;
  }

 private:
  // The last track starting at or before the sector decides; sectors before the first track count
  // as audio.
  bool isAudio(lsn_t lsn) const {
    bool audio = true;
    for (const Track& t : tracks_)
      if (t.start <= lsn) audio = t.audio;
    return audio;
  }

  CdIo_t* cd_;
  std::vector<Track> tracks_;
  lsn_t start_, end_, next_;
};

enum class TimeFormat { Msf, Tmsf, Milliseconds };

struct CdState {
  bool open = false;
  Disc disc;
  TimeFormat timeFormat = TimeFormat::Msf;
  std::unique_ptr<MusicStream> stream;
  int percent = 100;
};

CdState& cd() {
  static CdState s;
  return s;
}

bool readDisc(Disc& disc) {
  disc = Disc{};
  // An image path with DRIVER_UNKNOWN lets libcdio pick the driver from the image; the drive name
  // from libcdio is freed after copying.
  if (const char* image = std::getenv("VEXLOR_CD_IMAGE"); image && *image) {
    disc.source = image;
    disc.driver = DRIVER_UNKNOWN;
  } else {
    char* drive = cdio_get_default_device(nullptr);
    if (!drive) return false;
    disc.source = drive;
    std::free(drive);
    disc.driver = DRIVER_DEVICE;
  }
  CdIo_t* p = openSource(disc.source, disc.driver);
  if (!p) return false;
  const track_t first = cdio_get_first_track_num(p);
  const track_t count = cdio_get_num_tracks(p);
  // Any invalid track start or lead-out makes the read fail, though the tracks read so far stay in
  // disc.
  bool ok = first != CDIO_INVALID_TRACK && count != CDIO_INVALID_TRACK && count > 0;
  if (ok) {
    disc.firstTrack = first;
    for (track_t t = first; t < first + count; ++t) {
      Track track;
      track.start = cdio_get_track_lsn(p, t);
      track.audio = cdio_get_track_format(p, t) == TRACK_FORMAT_AUDIO;
      if (track.start == CDIO_INVALID_LSN) ok = false;
      disc.tracks.push_back(track);
    }
    disc.leadout = cdio_get_track_lsn(p, CDIO_CDROM_LEADOUT_TRACK);
    if (disc.leadout == CDIO_INVALID_LSN) ok = false;
  }
  cdio_destroy(p);
  return ok;
}

std::vector<std::string> words(const char* command) {
  // Words are lowercased: "Play CDAudio From 2" gives play, cdaudio, from, 2.
  std::vector<std::string> out;
  std::istringstream in(command);
  std::string w;
  while (in >> w) {
    for (char& c : w) c = char(std::tolower(static_cast<unsigned char>(c)));
    out.push_back(w);
  }
  return out;
}

// Up to four numbers separated by colons, each 0 to 9999999.
bool parseFields(const std::string& text, std::vector<long>& fields) {
  fields.clear();
  std::size_t i = 0;
  // The loop runs one past the last colon, so "2:30" gives 2 and 30, while "2:", ":5" and "" fail
  // on an empty part.
  while (i <= text.size()) {
    std::size_t j = text.find(':', i);
    if (j == std::string::npos) j = text.size();
    const std::string part = text.substr(i, j - i);
    if (part.empty() || part.size() > 7 ||
        !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    fields.push_back(std::strtol(part.c_str(), nullptr, 10));
    i = j + 1;
  }
  return !fields.empty() && fields.size() <= 4;
}

// A position in the current time format as a sector of the disc.
bool parsePosition(const std::string& text, lsn_t& lsn) {
  const CdState& s = cd();
  std::vector<long> f;
  if (!parseFields(text, f)) return false;
  switch (s.timeFormat) {
    // Track, then minutes, seconds and frames within it: "3:1:2" with first track 1 gives
    // tracks[2].start plus (60 + 2) * 75 = 4650 sectors.
    case TimeFormat::Tmsf: {
      const long t = f[0];
      const long count = long(s.disc.tracks.size());
      const long index = t - s.disc.firstTrack;
      if (index < 0 || index >= count) return false;
      const long m = f.size() > 1 ? f[1] : 0, sec = f.size() > 2 ? f[2] : 0,
                 fr = f.size() > 3 ? f[3] : 0;
      lsn = s.disc.tracks[std::size_t(index)].start + lsn_t((m * 60 + sec) * kSectorsPerSecond + fr);
      return true;
    }
    case TimeFormat::Msf: {
      if (f.size() > 3) return false;
      const long m = f[0], sec = f.size() > 1 ? f[1] : 0, fr = f.size() > 2 ? f[2] : 0;
      // MSF counts from the start of the disc's two-second lead-in.
      lsn = lsn_t((m * 60 + sec) * kSectorsPerSecond + fr) - CDIO_PREGAP_SECTORS;
      return true;
    }
    case TimeFormat::Milliseconds:
      if (f.size() != 1) return false;
      // Milliseconds count from sector 0: 2000 ms gives 150 sectors.
      lsn = lsn_t(f[0] * kSectorsPerSecond / 1000);
      return true;
  }
  return false;
}

int openDevice() {
  CdState& s = cd();
  if (s.open) return kAlreadyOpen;
  if (!readDisc(s.disc)) return kNotReady;
  s.open = true;
  // Each open starts again in MSF.
  s.timeFormat = TimeFormat::Msf;
  return kOk;
}

void closeDevice() {
  CdState& s = cd();
  s.stream.reset();
  s.open = false;
  s.disc = Disc{};
}

int play(const std::vector<std::string>& w) {
  CdState& s = cd();
  // By default the whole disc plays, from the first track to the lead-out; words after "play
  // cdaudio" come in keyword and position pairs, and a later pair overrides an earlier one.
  lsn_t from = s.disc.tracks.front().start;
  lsn_t to = s.disc.leadout;
  for (std::size_t i = 2; i < w.size(); i += 2) {
    if (i + 1 >= w.size()) return kBadArgument;
    lsn_t* target = w[i] == "from" ? &from : w[i] == "to" ? &to : nullptr;
    if (!target || !parsePosition(w[i + 1], *target)) return kBadArgument;
  }
  // "from 0:0:0" in MSF gives -150, raised to 0 here; a range that ends up empty is rejected.
  from = std::max<lsn_t>(from, 0);
  to = std::min(to, s.disc.leadout);
  if (from >= to) return kBadArgument;
  // The old stream stops before the new handle is opened; the handle then belongs to the decoder.
  s.stream.reset();
  CdIo_t* p = openSource(s.disc.source, s.disc.driver);
  if (!p) return kNotReady;
  s.stream = MusicStream::open(std::make_unique<CdDecoder>(p, s.disc, from, to));
  if (!s.stream) return kNotReady;
  s.stream->setGain(float(s.percent) / 100.0f);
  s.stream->run();
  return kOk;
}

int reply(const std::string& text, char* out, int size) {
  if (out && size > 0) {
    // The reply is cut to size - 1 bytes plus a terminator: "stopped" into 4 bytes gives "sto".
    const std::size_t n = std::min<std::size_t>(text.size(), std::size_t(size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = 0;
  }
  return kOk;
}

}  // namespace

int sendCdCommand(const char* command, char* replyText, int replySize) {
  if (!command) return kUnknownCommand;
  const std::vector<std::string> w = words(command);
  if (w.size() < 2) return kUnknownCommand;
  // The device is always the second word; "cdaudio" is the only one known.
  if (w[1] != "cdaudio") return kBadDevice;
  const std::string& verb = w[0];
  CdState& s = cd();
  if (verb == "open") return openDevice();
  if (verb == "close") {
    if (!s.open) return kNotReady;
    closeDevice();
    return kOk;
  }
  const bool modeQuery = verb == "status" && w.size() == 3 && w[2] == "mode";
  if (!s.open) {
    // Asked every frame while music plays: answered without looking for a disc, which
    // takes milliseconds when there is none.
    if (modeQuery) return reply("not ready", replyText, replySize);
    // Asking about the disc or playing it opens the device; stopping one that is not open
    // has nothing to do.
    if (verb != "set" && verb != "status" && verb != "play") return kNotReady;
    // A failed open passes its error on, usually kNotReady when no disc can be read.
    if (const int e = openDevice(); e != kOk) return e;
  }
  if (verb == "set") {
    if (w.size() != 5 || w[2] != "time" || w[3] != "format") return kBadArgument;
    if (w[4] == "tmsf") s.timeFormat = TimeFormat::Tmsf;
    else if (w[4] == "msf") s.timeFormat = TimeFormat::Msf;
    else if (w[4] == "milliseconds" || w[4] == "ms") s.timeFormat = TimeFormat::Milliseconds;
    else return kBadArgument;
    return kOk;
  }
  if (verb == "status") {
    if (w.size() == 5 && w[2] == "number" && w[3] == "of" && w[4] == "tracks")
      return reply(std::to_string(s.disc.tracks.size()), replyText, replySize);
    if (modeQuery) {
      const char* mode = "stopped";
      // No stream, or one that has ended, reads as stopped.
      if (s.stream && !s.stream->ended()) {
        if (s.stream->state() == MusicStream::State::Running) mode = "playing";
        else if (s.stream->state() == MusicStream::State::Paused) mode = "paused";
      }
      return reply(mode, replyText, replySize);
    }
    return kBadArgument;
  }
  if (verb == "play") return play(w);
  if (verb == "stop") {
    // Stop, pause and resume on an open device without a stream do nothing and still succeed.
    if (s.stream) s.stream->stop();
    return kOk;
  }
  if (verb == "pause") {
    if (s.stream && s.stream->state() == MusicStream::State::Running) s.stream->pause();
    return kOk;
  }
  if (verb == "resume") {
    if (s.stream && s.stream->state() == MusicStream::State::Paused) s.stream->run();
    return kOk;
  }
  return kUnknownCommand;
}

void setCdVolume(int percent) {
  CdState& s = cd();
  // Clamped to 0 to 100 and applied to the current stream and to later ones through play.
  s.percent = std::clamp(percent, 0, 100);
  if (s.stream) s.stream->setGain(float(s.percent) / 100.0f);
}

}  // namespace vexlor::platform::audio
