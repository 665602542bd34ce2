#pragma once
// The units vsm-report writes its figures and points in: SI (uAm2 and mT, per mass Am2/kg)
// or CGS (emu and Oe, per mass emu/g). Values are held in uAm2, mT and grams throughout
// and converted only where they are written.
#include <string>

enum class UnitSystem { si, cgs };

// What one kind of quantity is written as: the factor from the held unit and its names.
struct Unit {
  double factor = 1;
  std::string name;    // in a table: "uAm2"
  std::string column;  // in a CSV column name: "uAm2"
};

struct ReportUnits {
  UnitSystem system = UnitSystem::si;
  Unit moment() const;                   // from uAm2
  Unit field() const;                    // from mT
  Unit moment_per_mass() const;          // from uAm2/g
  Unit susceptibility() const;           // from uAm2/mT
  Unit susceptibility_per_mass() const;  // from uAm2/(mT g): mass susceptibility
};
