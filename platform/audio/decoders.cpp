// Music decoders: sound files through libsndfile, tracker modules through libopenmpt,
// MIDI through FluidSynth.
#include <fluidsynth.h>
#include <libopenmpt/libopenmpt.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/audio/decoder.h"

namespace vexlor::platform::audio::detail {

// Reads in 64 KiB chunks and fails as soon as the total would pass limit, so a file of exactly
// limit bytes succeeds. An empty file returns true with out empty, and callers reject that
// themselves. On failure out may hold part of the file.
bool readWholeFile(const std::string& path, std::size_t limit, std::string& out) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) return false;
  out.clear();
  char chunk[65536];
  for (;;) {
    const std::size_t n = std::fread(chunk, 1, sizeof chunk, f.get());
    if (n == 0) break;
    // Checked before appending, so out never grows past limit: with a limit of 100000, a first
    // chunk of 65536 is kept and a second full chunk gives 131072, which fails.
    if (out.size() + n > limit) return false;
    out.append(chunk, n);
  }
  // A zero-byte fread means either the end of the file or a read error; ferror tells the two
  // apart.
  return !std::ferror(f.get());
}

namespace {

// Modules and MIDI files are read whole; real ones are a few megabytes at most.
constexpr std::size_t kMaxWholeFile = std::size_t(256) << 20;

// ---- libsndfile ------------------------------------------------------------------------

class SoundFileDecoder : public Decoder {
 public:
  SoundFileDecoder(SNDFILE* file, const SF_INFO& info) : file_(file), info_(info) {}
  ~SoundFileDecoder() override { sf_close(file_); }
  int rate() const override { return info_.samplerate; }

  // Reads `channels` interleaved samples per frame into scratch_ and keeps the first two, doubling
  // channel 0 for mono. With 6 channels and 4096 frames, scratch_ holds 24576 shorts and frame i
  // starts at i * 6.
  int read(std::int16_t* out, int frames) override {
    const int channels = info_.channels;
    scratch_.resize(std::size_t(frames) * std::size_t(channels));
    const sf_count_t got = sf_readf_short(file_, scratch_.data(), frames);
    // Anything below one frame counts as the end of the piece.
    if (got <= 0) return 0;
    for (sf_count_t i = 0; i < got; ++i) {
      const short* in = scratch_.data() + i * channels;
      out[2 * i] = in[0];
      out[2 * i + 1] = channels > 1 ? in[1] : in[0];
    }
    return int(got);
  }

  // sf_seek returns the new offset, which is 0 when seeking to the start succeeds.
  bool rewind() override { return sf_seek(file_, 0, SEEK_SET) == 0; }

 private:
  SNDFILE* file_;
  SF_INFO info_;
  std::vector<short> scratch_;
};

// ---- libopenmpt ----------------------------------------------------------------------

class ModuleDecoder : public Decoder {
 public:
  ModuleDecoder(openmpt_module* module, int rate) : module_(module), rate_(rate) {}
  ~ModuleDecoder() override { openmpt_module_destroy(module_); }
  int rate() const override { return rate_; }
  // libopenmpt renders at rate_ and returns the frames it produced, which is 0 once the module
  // ends.
  int read(std::int16_t* out, int frames) override {
    return int(openmpt_module_read_interleaved_stereo(module_, rate_, std::size_t(frames), out));
  }
  // The seek's result is not checked, so rewinding always reports success.
  bool rewind() override {
    openmpt_module_set_position_seconds(module_, 0.0);
    return true;
  }

 private:
  openmpt_module* module_;
  int rate_;
};

// ---- FluidSynth --------------------------------------------------------------------

const char* const kSoundFonts[] = {"/usr/share/sounds/sf2/TimGM6mb.sf2",
                                   "/usr/share/sounds/sf2/default-GM.sf2"};

// Only a regular file counts, so a directory with a font's name is skipped.
bool fileExists(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// Holds the whole MIDI file, which the player reads from memory. start must succeed before read or
// rewind is called, since both use player_ and synth_ without checking them.
class MidiDecoder : public Decoder {
 public:
  MidiDecoder(std::string bytes, int rate) : bytes_(std::move(bytes)), rate_(rate) {}
  // Freed in reverse order of creation, because the player uses the synth and the synth uses the
  // settings. Any object start managed to make is freed here even when start failed.
  ~MidiDecoder() override {
    if (player_) delete_fluid_player(player_);
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
  }

  // Stops at the first failure. Fonts are tried in kSoundFonts order, and the first one that
  // exists and loads is used; without any font the decoder does not open.
  bool start() {
    settings_ = new_fluid_settings();
    if (!settings_) return false;
    fluid_settings_setnum(settings_, "synth.sample-rate", rate_);
    // The player moves with the samples we render: no timer thread, and a piece takes as
    // long as its samples say, whoever renders them.
    fluid_settings_setstr(settings_, "player.timing-source", "sample");
    synth_ = new_fluid_synth(settings_);
    if (!synth_) return false;
    bool loaded = false;
    for (const char* font : kSoundFonts)
      if (fileExists(font) && fluid_synth_sfload(synth_, font, 1) != FLUID_FAILED) {
        loaded = true;
        break;
      }
    return loaded && makePlayer();
  }

  int rate() const override { return rate_; }

  // Returns 0 once the player has stopped. Past the last tick, tail_ counts the frames rendered
  // after it. At 44100 Hz the tail limit is 88200 frames, but tail_ is tested before it grows, so
  // the last block may run past it.
  int read(std::int16_t* out, int frames) override {
    if (fluid_player_get_status(player_) != FLUID_PLAYER_PLAYING) return 0;
    // The player itself lingers for seconds after the last event; the piece ends once
    // every event is out and the last notes have died away (or after a short tail).
    const int total = fluid_player_get_total_ticks(player_);
    if (total > 0 && fluid_player_get_current_tick(player_) >= total) {
      if (fluid_synth_get_active_voice_count(synth_) == 0 || tail_ >= kMaxTailSeconds * rate_) return 0;
      tail_ += frames;
    }
    // Left samples go to out at offset 0 and right ones at offset 1, each with a stride of 2,
    // which gives interleaved stereo. A successful call always returns the full count requested.
    if (fluid_synth_write_s16(synth_, frames, out, 0, 2, out, 1, 2) != FLUID_OK) return 0;
    return frames;
  }

  // A new player is made from the same bytes instead of seeking. The synth reset silences notes
  // still sounding from the old position.
  bool rewind() override {
    tail_ = 0;
    delete_fluid_player(player_);
    player_ = nullptr;
    fluid_synth_system_reset(synth_);
    return makePlayer();
  }

 private:
  // player_ is kept even when a later step fails, so the destructor still frees it.
  bool makePlayer() {
    player_ = new_fluid_player(synth_);
    if (!player_) return false;
    if (fluid_player_add_mem(player_, bytes_.data(), bytes_.size()) != FLUID_OK) return false;
    return fluid_player_play(player_) == FLUID_OK;
  }

  static constexpr int kMaxTailSeconds = 2;
  std::string bytes_;
  int rate_;
  int tail_ = 0;  // frames rendered after the last event
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  fluid_player_t* player_ = nullptr;
};

}  // namespace

// info starts zeroed, as libsndfile expects when opening a file to read. A file reporting no
// channels or no rate is closed and refused.
std::unique_ptr<Decoder> openSoundFileDecoder(const std::string& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return nullptr;
  if (info.channels <= 0 || info.samplerate <= 0) {
    sf_close(f);
    return nullptr;
  }
  return std::make_unique<SoundFileDecoder>(f, info);
}

std::unique_ptr<Decoder> openModuleDecoder(const std::string& path, int rate) {
  std::string bytes;
  // Modules are read whole, up to kMaxWholeFile (256 MiB); a missing, oversized or empty file
  // gives null.
  if (!readWholeFile(path, kMaxWholeFile, bytes) || bytes.empty()) return nullptr;
  int error = 0;
  openmpt_module* module =
      openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                         nullptr, openmpt_error_func_ignore, nullptr, &error,
                                         nullptr, nullptr);
  if (!module) return nullptr;
  return std::make_unique<ModuleDecoder>(module, rate);
}

// The log handlers for every level are cleared once per process, even when several threads open
// MIDI at the same time.
std::unique_ptr<Decoder> openMidiDecoder(const std::string& path, int rate) {
  // FluidSynth would otherwise print its warnings (missing presets and the like).
  static std::once_flag quiet;
  std::call_once(quiet, [] {
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
      fluid_set_log_function(level, nullptr, nullptr);
  });
  std::string bytes;
  if (!readWholeFile(path, kMaxWholeFile, bytes) || bytes.empty()) return nullptr;
  auto decoder = std::make_unique<MidiDecoder>(std::move(bytes), rate);
  // When start fails, the decoder is destroyed here and frees whatever FluidSynth objects it made.
  if (!decoder->start()) return nullptr;
  return decoder;
}

}  // namespace vexlor::platform::audio::detail
