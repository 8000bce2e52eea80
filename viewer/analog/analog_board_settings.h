// The analog board settings in the viewer's registry key: Graph\INTERFACE
// for Interface boards, Graph\CONTEC for CONTEC boards, Graph\default for
// any other kind.
#pragma once

#include <string>

#include "viewer/analog/analog_records.h"

// The key below HKEY_CURRENT_USER of a board kind.
std::string AnalogBoardSettingsKey(int kind);

// Reads the stored settings into `settings`. A key that cannot be made
// leaves the record as it is (TRUE); a missing or zero "Exist" clears Exist
// and leaves the rest (FALSE); otherwise every stored value replaces its
// field, missing ones keep theirs or take their defaults (TRUE).
bool LoadAnalogBoardSettings(int kind, AnalogBoardSettings& settings);

// Writes every stored field (the set-up flag is not stored); nothing when
// the key cannot be made.
void SaveAnalogBoardSettings(int kind, const AnalogBoardSettings& settings);
