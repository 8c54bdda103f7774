// The plug-in protocol: the class descriptor and the scene importer.
#pragma once

#include "host/types.h"

class ClassDesc {
public:
    ClassDesc() = default;
    virtual ~ClassDesc() = default;
    virtual int IsPublic() = 0;
    virtual void* Create(BOOL loading = FALSE) = 0;
    virtual const TCHAR* ClassName() = 0;
    virtual SClass_ID SuperClassID() = 0;
    virtual Class_ID ClassID() = 0;
    virtual const TCHAR* Category() = 0;
    virtual BOOL OkToCreate() { return TRUE; }
    virtual const TCHAR* InternalName() { return nullptr; }
    virtual HINSTANCE HInstance() { return nullptr; }
    virtual int NumActionTables() { return 0; }
};

// Built as a global object of the plug-in: the constructor touches nothing
// of the host.
class ClassDesc2 : public ClassDesc {
public:
    ClassDesc2() = default;
    ~ClassDesc2() override = default;
    virtual int NumParamBlockDescs() { return 0; }
    virtual void ResetClassParams(BOOL fileReset) { (void)fileReset; }
};

class SceneImport {
public:
    SceneImport() = default;
    virtual ~SceneImport() = default;
    virtual int ExtCount() = 0;
    virtual const TCHAR* Ext(int n) = 0;
    virtual const TCHAR* LongDesc() = 0;
    virtual const TCHAR* ShortDesc() = 0;
    virtual const TCHAR* AuthorName() = 0;
    virtual const TCHAR* CopyrightMessage() = 0;
    virtual const TCHAR* OtherMessage1() = 0;
    virtual const TCHAR* OtherMessage2() = 0;
    virtual unsigned int Version() = 0;
    virtual void ShowAbout(HWND hWnd) = 0;
    virtual int DoImport(const TCHAR* name, ImpInterface* ii, Interface* i,
                         BOOL suppressPrompts = FALSE) = 0;
    virtual int ZoomExtents() { return -1; }
};

// Counted, with the handle of the last call (host::test).
void InitCustomControls(HINSTANCE hInstance);
