// Lights: numbered directional, point and spot lights that light the 3D scene, with the
// scene's ambient light, fog, and two lighting switches. Light 0 exists from the start: a
// directional light shining along (0.1, -0.7, 0.2). A new light is a white point light at
// (0, 0, 0) with range 1000. Lights, ambient light and fog stay as they are across
// SetDisplayMode.
//
// Light numbers run from 0 to 22000000; light 0 can be changed but not made or deleted
// (7305). Errors: 7301 bad light number, 7302 light exists, 7303 light missing, 7801
// vector missing. Queries that fail return 0 (LightType -1). Angles are degrees.
//
// Colours and the finer settings (SetLightSpecular, SetLightAmbient, SetLightFalloff,
// SetLightAttenuation0..2) reach the light at the next command that applies it: every
// other command that changes a light, or ApplyLight.
#pragma once

namespace vexlor {

// ---- Lights -------------------------------------------------------------------------------

// A new point light at (0, 0, 0), switched on.
void MakeLight(int light);
// Switches the light off and forgets it.
void DeleteLight(int light);
// A directional light shining along (x, y, z); its reach is not limited.
void SetDirectionalLight(int light, float x, float y, float z);
// A point light at (x, y, z), white, fading with distance to nothing at its range.
void SetPointLight(int light, float x, float y, float z);
// A spot light at (0, 0, 0) pointing straight down: fully lit inside the inner cone, fading
// to dark at the outer cone (full cone angles).
void SetSpotLight(int light, float innerAngle, float outerAngle);
// How far a point or spot light reaches (above 0; anything else changes nothing), and
// how it fades on the way: to a half at a third of the range, to a tenth at the range.
void SetLightRange(int light, float range);
void PositionLight(int light, float x, float y, float z);
// Points the light along z turned by the angles about x, then y, then z.
void RotateLight(int light, float x, float y, float z);
// Points the light at a place (one where the light stands changes nothing).
void PointLight(int light, float x, float y, float z);
// Colour as 0xRRGGBB (alpha ignored), or red, green and blue 0 to 255.
void ColorLight(int light, unsigned colour);
void ColorLight(int light, int red, int green, int blue);
void HideLight(int light);
void ShowLight(int light);
// Colours of the light's specular and ambient parts, 0.0 to 1.0 each.
void SetLightSpecular(int light, float alpha, float red, float green, float blue);
void SetLightAmbient(int light, float alpha, float red, float green, float blue);
// Spot falloff between the cones, and the constant, linear and quadratic attenuation.
void SetLightFalloff(int light, float value);
void SetLightAttenuation0(int light, float value);
void SetLightAttenuation1(int light, float value);
void SetLightAttenuation2(int light, float value);
// Gives the light to the scene as it stands.
void ApplyLight(int light);
// Position from a 3-vector, or direction from one holding the angles of RotateLight.
void PositionLightToVector(int light, int vector);
void RotateLightToVector(int light, int vector);
// The light's position or direction into a 3-vector.
void SetVectorToLightPosition(int vector, int light);
void SetVectorToLightRotation(int vector, int light);

// ---- Queries ------------------------------------------------------------------------------

int LightExist(int light);
// 1 directional, 2 point, 3 spot.
int LightType(int light);
float LightPositionX(int light);
float LightPositionY(int light);
float LightPositionZ(int light);
float LightDirectionX(int light);
float LightDirectionY(int light);
float LightDirectionZ(int light);
int LightVisible(int light);
float LightRange(int light);

// ---- Ambient light, fog and switches -------------------------------------------------------

// The ambient light's strength in percent of its colour (25 at start; each part held to
// 255), and its colour (white at start; alpha ignored).
void SetAmbientLight(int percent);
void ColorAmbientLight(unsigned colour);
// Fog fades what is drawn to the fog colour between the fog distances (from the eye).
// The settings keep while fog is off and apply again at FogOn.
void FogOn();
void FogOff();
// Red, green and blue 0 to 255, kept for every FogOn; or a colour given to the fog now
// only, until the next FogOn.
void FogColor(int red, int green, int blue);
void FogColor(unsigned colour);
// Where fog is full (0 to 3000 at start), and where it starts.
void FogDistance(int end);
void FogDistance(int start, int end);
// Specular highlights and the normalisation of normals (for scaled objects).
void SpecularOn();
void SpecularOff();
void NormalizationOn();
void NormalizationOff();

}  // namespace vexlor
