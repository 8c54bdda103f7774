// The open-file dialog, answered from a queue that tests and the command-line
// host fill; with nothing queued the user cancels. The last call is recorded.
// On Windows the same answers serve the calls of a module whose imports the
// test layer intercepts.
#include "win32/internal.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace win32::detail {

namespace {

// Answers an open-file request without showing a window: the request is recorded, its structure
// checked, one queued answer taken and made a full path, and the path, its offsets and the title
// written into the caller's structure. The queue, the last request and the extended error are
// shared by the answering code and the test functions at the end, so an answer must be queued
// before the call that is to receive it.
std::deque<std::optional<std::string>> answers;
std::optional<test::OpenFileCall> lastCall;
DWORD extendedError = 0;

std::string Text(LPCSTR s) { return s ? s : ""; }

test::OpenFileCall Record(const OPENFILENAMEA& ofn) {
    test::OpenFileCall call;
    call.structSize = ofn.lStructSize;
    call.owner = ofn.hwndOwner;
    if (const char* f = ofn.lpstrFilter) {
        size_t n = 0;
        // The filter is a list of texts ended by two zeros, so strlen would stop after the first
        // text. For "a\0*.a\0\0" the loop ends at n = 5 and the copy takes 7 bytes, both zeros
        // included.
        while (f[n] || f[n + 1])
            ++n;
        call.filter.assign(f, n + 2);
    }
    call.title = Text(ofn.lpstrTitle);
    call.defaultExtension = Text(ofn.lpstrDefExt);
    call.flags = ofn.Flags;
    if (ofn.lpstrFile) call.initialFile.assign(ofn.lpstrFile, strnlen(ofn.lpstrFile, ofn.nMaxFile));
    call.maxFile = ofn.nMaxFile;
    call.initialDir = Text(ofn.lpstrInitialDir);
    return call;
}

#ifdef _WIN32
bool FileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderOfExists(std::string path) {
    PathRemoveFileSpecA(path.data());
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
#else
bool FileExists(const std::string& path) {
    std::string native = win32::NativePath(path);
    return !native.empty() && NativeExists(native) && !NativeIsDirectory(native);
}

bool FolderOfExists(std::string path) {
    PathRemoveFileSpecA(path.data());
    // c_str() rather than path: the cut above puts a zero inside the string but leaves its size as
    // it was, and passing path itself would carry the removed name along.
    std::string native = win32::NativePath(path.c_str());
    return !native.empty() && NativeIsDirectory(native);
}
#endif

BOOL Fail(DWORD error) {
    extendedError = error;
    return FALSE;
}

} // namespace

void ResetDialog() {
    answers.clear();
    lastCall.reset();
    extendedError = 0;
}

BOOL AnswerOpenFileDialog(LPOPENFILENAMEA ofn) {
    // Cleared first, so that a cancel, or a path refused below because of the flags, leaves it at
    // 0.
    extendedError = 0;
    if (!ofn) return Fail(CDERR_INITIALIZATION);
    // Recorded before the structure is checked, so that a rejected request can be examined too.
    lastCall = Record(*ofn);
    if (ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400A &&
        ofn->lStructSize != OPENFILENAMEA_WIN32_SIZE && ofn->lStructSize != sizeof(OPENFILENAMEA))
        return Fail(CDERR_STRUCTSIZE);
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) return Fail(CDERR_INITIALIZATION);

    std::optional<std::string> answer;
    // A request rejected above takes no answer from the queue; one that fails further down has
    // used its answer up.
    if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
    }
    if (!answer || answer->empty()) return FALSE; // cancelled
    std::string chosen = *answer;
    if (ofn->lpstrDefExt && *ofn->lpstrDefExt && !*PathFindExtensionA(chosen.c_str()))
        chosen += std::string(".") + ofn->lpstrDefExt;
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(chosen.c_str(), MAX_PATH, full, nullptr);
    if (n == 0 || n >= MAX_PATH) return FALSE;
    // The dialog lets no such name through: a user would have had to cancel.
    if ((ofn->Flags & OFN_FILEMUSTEXIST) && !FileExists(full)) return FALSE;
    if ((ofn->Flags & OFN_PATHMUSTEXIST) && !FolderOfExists(full)) return FALSE;
    // n does not count the closing zero: a path of 10 characters needs an nMaxFile of at least 11.
    if (n >= ofn->nMaxFile) {
        if (ofn->nMaxFile >= 2) {
            // The size needed goes in the buffer's first two bytes.
            WORD needed = static_cast<WORD>(n + 1);
            std::memcpy(ofn->lpstrFile, &needed, sizeof needed);
        }
        return Fail(FNERR_BUFFERTOOSMALL);
    }
    std::memcpy(ofn->lpstrFile, full, n + 1);
    const char* name = PathFindFileNameA(ofn->lpstrFile);
    const char* ext = PathFindExtensionA(ofn->lpstrFile);
    ofn->nFileOffset = static_cast<WORD>(name - ofn->lpstrFile);
    // For "C:\a\b.txt" the name starts at 5 and the extension, past its dot, at 7. Without an
    // extension this is the index of the closing zero.
    ofn->nFileExtension = static_cast<WORD>(*ext ? ext - ofn->lpstrFile + 1 : n);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        size_t len = std::min<size_t>(std::strlen(name), ofn->nMaxFileTitle - 1);
        std::memcpy(ofn->lpstrFileTitle, name, len);
        ofn->lpstrFileTitle[len] = '\0';
    }
    return TRUE;
}

DWORD OpenFileDialogError() { return extendedError; }

} // namespace win32::detail

using namespace win32::detail;

#ifndef _WIN32
extern "C" {

BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA ofn) {
    ++MutableCounters().getOpenFileName;
    return AnswerOpenFileDialog(ofn);
}

DWORD WINAPI CommDlgExtendedError(void) { return OpenFileDialogError(); }

} // extern "C"
#endif

namespace win32::test {

void QueueOpenFileCancel() { answers.push_back(std::nullopt); }
void QueueOpenFileAnswer(const std::string& windowsPath) { answers.push_back(windowsPath); }
std::size_t PendingOpenFileAnswers() { return answers.size(); }
std::optional<OpenFileCall> LastOpenFileCall() { return lastCall; }

} // namespace win32::test
