// Music: long pieces played by number, from a file or from a track of an audio CD.
//
// Files: wave, FLAC, Ogg Vorbis, Opus and MP3, tracker modules (MOD, XM, S3M, IT, ...) and
// standard MIDI files (played with a General MIDI SoundFont); the file's content decides,
// not its name. CD tracks come from the machine's CD drive, or from the disc image named
// by VEXLOR_CD_IMAGE (a .cue sheet); without a disc, CD music plays silently.
//
// Music numbers run from 1 to 22000000 (3501); a missing music raises 3504, a number in use
// by a load 3503, a file that cannot be played (or no audio device) 3502.
#pragma once

namespace vexlor {

// Loading does not start playback.
void LoadMusic(const char* file, int music);
void LoadCDMusic(int track, int music);  // track 1 to 22000000 (3508)
void DeleteMusic(int music);

// Plays on from where the music is; music that has played to its end stays silent until
// StopMusic rewinds it. A CD music plays its track alone.
void PlayMusic(int music);
void LoopMusic(int music);    // starts again at the end, once a frame checks
void StopMusic(int music);    // stops and rewinds
void PauseMusic(int music);
void ResumeMusic(int music);
// 0 to 100: 100 plays as recorded, each percent below lowers it a quarter of a decibel,
// 0 is silence; above 100 leaves the level as it was (the value is kept either way). A CD
// music's level is the percentage itself, held to 0 to 100.
void SetMusicVolume(int music, int volume);
// Percent of the normal rate, pitch moving with it; a negative speed raises 3506, 0
// changes nothing. The music plays after every change, even if it was stopped or paused.
// CD music has no speed (a message box says so).
void SetMusicSpeed(int music, int speed);

int MusicExist(int music);  // 1 or 0
int MusicPlaying(int music);
int MusicLooping(int music);
int MusicPaused(int music);
int MusicVolume(int music);  // as last set
int MusicSpeed(int music);   // as last set: 100 after loading a file, 0 for CD music
int GetNumberOfCDTracks();   // 0 without a disc

}  // namespace vexlor
