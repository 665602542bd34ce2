#include "vsm-report/report_units.h"

namespace {
// The magnetic constant, as the simulated instrument and the calibration take it: a moment
// m = chi m_g H / mu0 in uAm2 for chi in m3/kg, m_g in g and H in mT.
constexpr double kMu0 = 1.25663707612e-06;
constexpr double kEmuPerMicroAm2 = 1e-3;  // 1 emu = 1e-3 Am2
constexpr double kOerstedPerMilliTesla = 10;
constexpr double kPerKilogramPerMicroPerGram = 1e-3;  // 1 uAm2/g = 1e-3 Am2/kg = 1e-3 emu/g
}  // namespace

Unit ReportUnits::moment() const {
  if (system == UnitSystem::cgs) return {kEmuPerMicroAm2, "emu", "emu"};
  return {1, "uAm2", "uAm2"};
}

Unit ReportUnits::field() const {
  if (system == UnitSystem::cgs) return {kOerstedPerMilliTesla, "Oe", "Oe"};
  return {1, "mT", "mT"};
}

Unit ReportUnits::moment_per_mass() const {
  if (system == UnitSystem::cgs) return {kPerKilogramPerMicroPerGram, "emu/g", "emu_per_g"};
  return {kPerKilogramPerMicroPerGram, "Am2/kg", "Am2_per_kg"};
}

Unit ReportUnits::susceptibility() const {
  if (system == UnitSystem::cgs)
    return {kEmuPerMicroAm2 / kOerstedPerMilliTesla, "emu/Oe", "emu_per_Oe"};
  return {1, "uAm2/mT", "uAm2_per_mT"};
}

Unit ReportUnits::susceptibility_per_mass() const {
  if (system == UnitSystem::cgs)
    return {kEmuPerMicroAm2 / kOerstedPerMilliTesla, "emu/(g Oe)", "emu_per_g_Oe"};
  return {kMu0, "m3/kg", "m3_per_kg"};
}
