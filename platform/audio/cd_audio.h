// Audio CD playback through libcdio, driven by command strings in the form programs have
// long sent to a CD device, interpreted here. Engine's thread only.
//
// The disc is the image named by VEXLOR_CD_IMAGE (a .cue sheet with its .bin, or another
// image kind libcdio reads) when that is set, else the machine's first CD drive. Tracks
// are read as raw sectors (44.1 kHz 16-bit stereo, little-endian) and played through a
// music stream of their own; data tracks play as silence.
//
// Commands are words separated by spaces, in any letter case, naming the device
// "cdaudio":
//   open cdaudio                       reads the disc's table of contents
//   close cdaudio                      stops and forgets the disc
//   set cdaudio time format tmsf|msf|milliseconds
//   status cdaudio number of tracks    reply: the count in decimal
//   status cdaudio mode                reply: "playing", "paused", "stopped" or "not ready"
//   play cdaudio [from P] [to P]       plays from P (the first track without it) up to,
//                                      not including, P (the end of the disc without it)
//   stop cdaudio, pause cdaudio, resume cdaudio
// Positions: tmsf "t" or "t:m:s:f" (a track, then minutes, seconds and 1/75 s frames into
// it); msf "m:s:f" from the start of the disc; milliseconds a number. The default time
// format is msf. Set, play and status (but for mode, which is "not ready") on a device
// that is not open open it first; stop, pause, resume and close on it fail.
#pragma once

namespace vexlor::platform::audio {

// 0 on success, else a non-zero error number. The reply (zero-terminated, cut to fit) is
// written on success; reply may be null.
int sendCdCommand(const char* command, char* reply, int replySize);

// The CD stream's own level as a percentage, clamped to 0 to 100; kept across plays.
void setCdVolume(int percent);

}  // namespace vexlor::platform::audio
