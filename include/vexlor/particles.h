// Particles: numbered particle systems drawn in every camera pass. A fountain throws
// coloured point sprites up from its emitter, pulls them down with gravity, fades them,
// and bursts each one into four sparks when it falls through the floor (y = 0 of the
// system). Snow fills a box with small textured squares that fall (or rise) through it and
// are replaced as they leave. Random directions come from the engine's generator, so
// Randomize makes a system repeatable. Systems, with their particles, stay as they are
// across SetDisplayMode.
//
// Errors: 7101 system exists, 7102 system missing, 7104 number outside 1 to 22000000
// (only the commands said to check it), 7105 the system's buffer cannot be made, 7801
// vector missing. Angles are degrees.
#pragma once

namespace vexlor {

// ---- Making --------------------------------------------------------------------------------

// A fountain of up to 2048 particles drawn n vertices at a time (n above 0, else 7105),
// sprites of the given size; the system is scaled by the size, so its emitter and floor
// are in units of it. The image's texture shows on the sprites; with no such image they
// are plain points in the particles' colour.
void MakeParticles(int system, int image, int n, float size);
// A box of snow of the given size centred a quarter of its height below (x, y, z),
// holding count flakes (0 or more, else 7105), full from the start.
void MakeSnowParticles(int system, int image, int count, float x, float y, float z, float width,
                       float height, float depth);
// The same box, its flakes rising.
void MakeRisingParticles(int system, int image, int count, float x, float y, float z, float width,
                         float height, float depth);
void DeleteParticles(int system);

// ---- The fountain's settings ---------------------------------------------------------------

// Particle time added each frame (0.005 at first).
void SetParticleSpeed(int system, float step);
// The particle clock.
void SetParticleTime(int system, float time);
// New particles each frame (4 at first; for snow, flakes per unit of time).
void SetParticleEmissions(int system, int count);
// The upward speed of new particles (4 at first).
void SetParticleVelocity(int system, float velocity);
// The emitter, in world units from the system's origin. With a system of size 0 the
// emitter stays where it was.
void PositionParticleEmissions(int system, float x, float y, float z);
// The colour of new particles, 0 to 255 each. Checks the number.
void ColorParticles(int system, int red, int green, int blue);
// Checks the number.
void SetParticleGravity(int system, float gravity);
// How much of the colour new particles start with, in percent. Checks the number.
void SetParticleLife(int system, int percent);
// 1: particles that fall below y = 0 die (fountain particles bursting into sparks).
// Checks the number.
void SetParticleFloor(int system, int flag);
// Random jitter of every particle each frame, in thousandths. Checks the number.
void SetParticleChaos(int system, float chaos);

// ---- Placement and drawing -----------------------------------------------------------------

void PositionParticles(int system, float x, float y, float z);
// Checks the number.
void RotateParticles(int system, float x, float y, float z);
// Blended over the scene by mode: -1 and 0 one / inverse source colour, 1 destination
// colour / source colour, 2 source colour / one, 3 source alpha / source alpha, 4 source
// colour / destination colour, 5 source alpha / inverse source alpha. A percent from 0 to
// 100 makes the system that opaque instead, until GhostParticlesOff; other percents
// change nothing.
void GhostParticlesOn(int system, int mode);
void GhostParticlesOn(int system, int mode, float percent);
void GhostParticlesOff(int system);
void HideParticles(int system);
void ShowParticles(int system);

// ---- Queries and vectors -------------------------------------------------------------------

int ParticlesExist(int system);  // 1 or 0
float ParticlesPositionX(int system);
float ParticlesPositionY(int system);
float ParticlesPositionZ(int system);
// Position or angles from a 3-vector. Checks the number.
void PositionParticlesToVector(int system, int vector);
void RotateParticlesToVector(int system, int vector);
// Writes the position or angles into the 3-vector. Checks the number.
void SetVectorToParticlesPosition(int vector, int system);
void SetVectorToParticlesRotation(int vector, int system);

}  // namespace vexlor
