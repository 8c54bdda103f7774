// The Windows functions the plug-in calls, under their Windows names and
// signatures, for a Linux build. Paths accept '\' and '/'; a drive table maps
// letters to native folders (Z: is "/" by default); a path that begins with
// '/' is a native path; a path component missing in its exact case is found
// case-insensitively, as Windows file names are.
//
// Everything here is meant for one caller at a time (the host's thread),
// except the thread-local slots and the last-error value, which are per thread.
//
// On Windows this header is the system's own headers instead, with the
// project's own names of win32/names.h on both.
#pragma once

// The plug-in's texts are 8-bit: TCHAR must be char.
#ifdef UNICODE
#error "Build without UNICODE: the plug-in assumes TCHAR is char."
#endif

#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <cderr.h>
#include <commctrl.h>
#include <commdlg.h>
#include <io.h>
#include <shlwapi.h>
#include <tchar.h>

// The size of the open-file structure with its last three members.
#define OPENFILENAMEA_WIN32_SIZE sizeof(OPENFILENAMEA)

#else

#include <cstddef>
#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------
// Types.

#define WINAPI
#define CALLBACK
#define APIENTRY

typedef int BOOL;
typedef int INT;
typedef unsigned int UINT;
// 32 bits as on Windows, where long is 32 bits wide.
typedef uint32_t DWORD;
typedef uint32_t ULONG;
typedef int32_t LONG;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef char CHAR;
typedef char TCHAR;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef LONG LSTATUS;
typedef DWORD REGSAM;

typedef void* LPVOID;
typedef const void* LPCVOID;
typedef void* HANDLE;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef char* LPTSTR;
typedef const char* LPCTSTR;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;
typedef BOOL* LPBOOL;

struct HKEY__;
typedef HKEY__* HKEY;
typedef HKEY* PHKEY;
struct HWND__;
typedef HWND__* HWND;
// A module handle points to this platform's record of the module.
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;

// Returned by GetProcAddress; callers cast it to the real type. The type with
// no parameters and no result is the one a cast may turn into any other
// function type without a warning.
typedef void (*FARPROC)();

#ifndef _T
#define _T(x) x
#endif

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// ---------------------------------------------------------------------------
// Constants.

#define MAX_PATH 260

#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_MORE_DATA 234L
#define ERROR_DLL_INIT_FAILED 1114L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))
#define TLS_OUT_OF_INDEXES (static_cast<DWORD>(0xFFFFFFFF))

// Predefined registry keys, sign-extended as on 64-bit Windows.
#define WIN32_PREDEFINED_KEY(v)                                                                    \
    (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(v))))
#define HKEY_CLASSES_ROOT WIN32_PREDEFINED_KEY(0x80000000)
#define HKEY_CURRENT_USER WIN32_PREDEFINED_KEY(0x80000001)
#define HKEY_LOCAL_MACHINE WIN32_PREDEFINED_KEY(0x80000002)
#define HKEY_USERS WIN32_PREDEFINED_KEY(0x80000003)
#define HKEY_CURRENT_CONFIG WIN32_PREDEFINED_KEY(0x80000005)

#define KEY_QUERY_VALUE 0x0001
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_READ 0x20019

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
#define REG_QWORD 11

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_SHOWHELP 0x00000010
#define OFN_ENABLEHOOK 0x00000020
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_EXPLORER 0x00080000
#define OFN_ENABLESIZING 0x00800000

// Sizes of the open-file structure on 32-bit Windows: with and without the
// last three members. The host plug-ins pass one of these.
#define OPENFILENAME_SIZE_VERSION_400A 76
#define OPENFILENAMEA_WIN32_SIZE 88

#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define FNERR_BUFFERTOOSMALL 0x3003

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

// ---------------------------------------------------------------------------
// Structures.

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATAA* LPWIN32_FIND_DATAA;

typedef UINT_PTR(CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEA {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter;
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPSTR lpstrFile;
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
};
typedef OPENFILENAMEA* LPOPENFILENAMEA;

// ---------------------------------------------------------------------------
// Functions.

extern "C" {

DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD code);

// INI files.
DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR buffer,
                                      DWORD size, LPCSTR fileName);
DWORD WINAPI GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName);

// Registry.
LSTATUS WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type,
                                LPBYTE data, LPDWORD dataSize);
LSTATUS WINAPI RegCloseKey(HKEY key);

// Environment.
DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR source, LPSTR destination, DWORD size);

// Shell path functions: strings only, no disk access (except PathFileExistsA).
LPSTR WINAPI PathCombineA(LPSTR destination, LPCSTR dir, LPCSTR file);
BOOL WINAPI PathAppendA(LPSTR path, LPCSTR more);
LPSTR WINAPI PathAddBackslashA(LPSTR path);
BOOL WINAPI PathRemoveFileSpecA(LPSTR path);
LPSTR WINAPI PathFindFileNameA(LPCSTR path);
LPSTR WINAPI PathFindExtensionA(LPCSTR path);
void WINAPI PathRemoveExtensionA(LPSTR path);
BOOL WINAPI PathIsRelativeA(LPCSTR path);
BOOL WINAPI PathCanonicalizeA(LPSTR destination, LPCSTR source);
BOOL WINAPI PathRelativePathToA(LPSTR result, LPCSTR from, DWORD fromAttributes, LPCSTR to,
                                DWORD toAttributes);
BOOL WINAPI PathMakePrettyA(LPSTR path);
BOOL WINAPI PathFileExistsA(LPCSTR path);

// File system.
DWORD WINAPI GetFullPathNameA(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* filePart);
DWORD WINAPI GetLongPathNameA(LPCSTR shortPath, LPSTR longPath, DWORD size);
DWORD WINAPI GetCurrentDirectoryA(DWORD size, LPSTR buffer);
BOOL WINAPI SetCurrentDirectoryA(LPCSTR path);
HANDLE WINAPI FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
BOOL WINAPI FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data);
BOOL WINAPI FindClose(HANDLE find);

// Modules and resources.
HMODULE WINAPI LoadLibraryA(LPCSTR fileName);
BOOL WINAPI FreeLibrary(HMODULE module);
HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName);
DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName);
int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size);
void WINAPI InitCommonControls(void);

// Common dialogs.
BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA ofn);
DWORD WINAPI CommDlgExtendedError(void);

// Thread-local slots.
DWORD WINAPI TlsAlloc(void);
BOOL WINAPI TlsFree(DWORD index);
LPVOID WINAPI TlsGetValue(DWORD index);
BOOL WINAPI TlsSetValue(DWORD index, LPVOID value);

// C run-time.
int _access(const char* path, int mode);
int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, size_t count);

} // extern "C"

#endif // _WIN32

#include "win32/names.h"
