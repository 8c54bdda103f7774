// Assigning one property of a host object by name through the script
// engine. Each assignment is guarded: whatever the engine throws is caught,
// its per-thread state is put back, and the helper answers false.
#pragma once

#include "host/sdk.h"

// True when the engine accepted the assignment. A null target is reported
// through the host's assertion report and gives false.
bool SetIntProperty(ReferenceTarget* target, const char* name, int& value);
bool SetFloatProperty(ReferenceTarget* target, const char* name, float& value);

// The engine's value for the number; also left as the engine's last result.
Value* MakeScriptInteger(int value);
Value* MakeScriptFloat(float value);
