#pragma once
// Conversions between Cartesian coordinates and azimuth, elevation and radius in degrees,
// used by the moment readout to turn sine and cosine components into amplitude and phase.
struct Cartesian {
  float x = 0, y = 0, z = 0;
};
struct Spherical {
  float azimuth = 0;    // degrees, 0 up to 360
  float elevation = 0;  // degrees, -90 to 90
  float radius = 0;
};

Cartesian spherical_to_cartesian(float azimuth, float elevation, float radius);
Spherical cartesian_to_spherical(float x, float y, float z);
