// Maths in degrees, random numbers, time and the command line.
//
// The maths commands compute in double precision and round to single precision once at
// the end, so results are the same on every machine.
#pragma once

#include <cstdint>

namespace vexlor {

// ---- Random numbers ---------------------------------------------------------------------

// Seeds the generator (it starts as if seeded with 1).
void Randomize(std::uint32_t seed);
// A random integer from 0 to n inclusive; 0 for n <= 0 (without using the generator).
// Ranges above 10, 100 and 1000 take two, three and four draws of 0..32767.
int Rnd(int n);

// ---- Time -------------------------------------------------------------------------------

// Milliseconds since start-up; wraps after about 49.7 days.
std::uint32_t Timer();
// Keeps the window alive for ms milliseconds (at least until the clock moves); returns
// at once when the program is quitting.
void Wait(std::uint32_t ms);
std::int64_t PerformanceCounter();
// "MM/DD/YY" and "HH:MM:SS" of the local time. Each frees oldString (when not null)
// and returns a new string.
char* DateText(char* oldString);
char* TimeText(char* oldString);

// ---- Command line -----------------------------------------------------------------------

// Keeps a copy of the text (null clears it).
void SetCommandLine(const char* text);
// A new copy of the command line, empty when none was set; frees oldString.
char* CommandLine(char* oldString);

// ---- Maths (angles in degrees) ------------------------------------------------------------

float Sin(float degrees);
float Cos(float degrees);
float Tan(float degrees);
float SinH(float degrees);
float CosH(float degrees);
float TanH(float degrees);
float ACos(float x);
float ASin(float x);
float ATan(float x);
float ATan2(float y, float x);  // -180 to 180
float Sqrt(float x);
float Exp(float x);
float Abs(float x);
float Ceil(float x);
float Floor(float x);
// Truncated toward zero; not-a-number and values beyond the 64-bit range give the most
// negative 64-bit integer.
std::int64_t ToInteger(float x);

// The angle brought into [0, 360). Not-a-number, infinities and angles too large to
// wrap give 0.
float WrapAngle(float degrees);
// current moved 1 / speed of the way to target (a speed below 1 jumps there).
float EaseValue(float target, float current, float speed);
// The same for angles, turning the shorter way round; the result is wrapped.
float EaseAngle(float target, float current, float speed);
// Moving `distance` along a heading: x + sin, y - sin, z + cos of the angle.
float StepX(float x, float angle, float distance);
float StepY(float y, float angle, float distance);
float StepZ(float z, float angle, float distance);

}  // namespace vexlor
