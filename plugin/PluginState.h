// The plug-in's process-wide state, for the test programs that link the
// plug-in's sources directly and so must start each test as a fresh load.
#pragma once

// Empties the profile list and the short description, forgets the Biped
// creation entry, the module handle and DllMain's first call.
void ResetPluginState();
