// Sounds: wave files loaded by number and played as effects, 2D (volume, pan, speed) or
// 3D (placed around one listener), and recording from the microphone.
//
// Sound numbers run from 1 to 22000000; a number outside that range raises 3001, a missing
// sound 3004, and a number already in use by a load 3003. A load that fails (no such file,
// not a wave, a format no codec decodes, a stereo file loaded as 3D, a name ending in
// ".ogg") raises 3002 and leaves no sound. Without an audio device (VEXLOR_AUDIO=none)
// every command does nothing and every query answers 0.
//
// Wave files may hold PCM (8 or 16 bits, mono or stereo) or compressed data (ADPCM,
// mu-law, A-law, GSM, MP3, 24- and 32-bit and float PCM, ...), which is decoded to 16-bit
// PCM when loaded. Byte positions (PlaySound, LoopSound) count bytes of that PCM.
//
// 3D positions are in engine units (left-handed: x right, y up, z forward); the sound
// device works in units a hundred times larger, which GetSoundPositionX/Y/Z report.
// Listener and 3D sound changes are heard from the next frame that sends them (every
// second frame).
#pragma once

namespace vexlor {

void LoadSound(const char* file, int sound);
void Load3DSound(const char* file, int sound);  // mono files only
// A new number playing the same audio with its own levels and flags (copied, but the new
// sound is not playing). Raises 3021 when no more sounds can be made.
void CloneSound(int newSound, int sourceSound);
void DeleteSound(int sound);

// Plays once from a byte position (above 22000000 raises 3000; beyond the sound, from the
// start).
void PlaySound(int sound, int position = 0);
// Plays looping. Once a frame a loop window, when given, brings the play position back to
// start when it is before start or after end (-1: no such point); initialPosition (-1:
// the start) is where it begins.
void LoopSound(int sound, int start = -1, int end = -1, int initialPosition = -1);
void StopSound(int sound);   // stops and rewinds
void PauseSound(int sound);  // holds the position; the playing and looping flags stay
void ResumeSound(int sound);  // plays on from the held position, looping if it was

// Pan in hundredths of a decibel, -10000 to 10000 (3007): 0 plays both channels at full
// level, a negative pan lowers the right channel, a positive one the left. 3D sounds have
// no pan.
void SetSoundPan(int sound, int pan);
void SetSoundSpeed(int sound, int frequency);  // playback rate in Hz, 100 to 100000 (3006)
// Percent, 0 to 100 (3005): 100 plays as recorded, each percent below lowers it 0.96 dB.
void SetSoundVolume(int sound, int volume);

// Records from the default capture device for up to `milliseconds` into sound n (any
// sound of that number is deleted). Recordings are 16-bit mono PCM at 22050 Hz. Without a
// capture device nothing happens.
void RecordSound(int sound, int milliseconds = 5000);
// Ends the recording and loads it under its number as a 2D sound.
void StopRecordingSound();
// Writes a recorded sound as a wave file (a sound that is not a recording raises 3008, a
// file that cannot be written 104).
void SaveSound(const char* file, int sound);

// 3D sounds only; moves under nine engine units from where the sound was last heard are
// kept but not heard until it has moved further.
void PositionSound(int sound, float x, float y, float z);
void PositionListener(float x, float y, float z);
// Degrees about x, then y, then z.
void RotateListener(float angleX, float angleY, float angleZ);
// For every 3D sound: full level within `scale` device units, no further fall-off beyond
// 3000 x scale.
void ScaleListener(float scale);

int SoundExist(int sound);  // 1 or 0
int SoundType(int sound);   // 1 for a 3D sound, 0 for 2D
int SoundPlaying(int sound);
int SoundLooping(int sound);
int SoundPaused(int sound);
int SoundPan(int sound);    // 0 for a 3D sound
int SoundSpeed(int sound);  // Hz
int SoundVolume(int sound);  // percent
float SoundPositionX(int sound);
float SoundPositionY(int sound);
float SoundPositionZ(int sound);
float ListenerPositionX();
float ListenerPositionY();
float ListenerPositionZ();
float ListenerAngleX();
float ListenerAngleY();
float ListenerAngleZ();
// In device units. A missing sound shows a message box instead of an error code (and
// these take any number).
float GetSoundPositionX(int sound);
float GetSoundPositionY(int sound);
float GetSoundPositionZ(int sound);

}  // namespace vexlor
