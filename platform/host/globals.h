// The host's global functions and objects.
#pragma once

#include "host/types.h"

class BitmapManager;

// The main interface, or null when a test takes it away.
Interface* GetCOREInterface();
// A function-published interface by id, or null.
FPInterface* GetCOREInterface(Interface_ID id);

// 160 unless set (host::test::SetTicksPerFrame) before the plug-in loads;
// the value lives in constant-initialised storage, so a plug-in's global
// objects may read it while they are built.
int GetTicksPerFrame();

// The undo recording. Suspend and Resume nest; a Resume without a Suspend is
// counted as an error and changes nothing.
class Hold {
public:
    void Suspend();
    void Resume();
    int IsSuspended();
};
extern Hold theHold;

TriObject* CreateNewTriObject();
IDerivedObject* CreateDerivedObject(Object* obj = nullptr);
// A new object of a registered class, or null for an unknown or disabled one.
// The pointer is the object's own address, to be cast to its class
// (Control*, Modifier*, DummyObject*, ...).
void* CreateInstance(SClass_ID superID, Class_ID classID);
StdMat2* NewDefaultStdMat();
BitmapTex* NewDefaultBitmapTex();

extern BitmapManager* TheManager;

// The host's assertion report: recorded, never aborts.
void assert1(int line, const char* file);
