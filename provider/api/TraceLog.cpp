/*
 * Formats trace text and appends it to the file named by g_traceFile, and turns numeric result,
 * command and status codes into readable names. While that path is empty, WriteTrace returns
 * before formatting anything; otherwise the text goes through FormatV to AppendToFile, which opens
 * and closes the file on each call. The name lookups read only constant tables and work whether
 * tracing is on or off.
 */
#include "api/TraceLog.h"

#include "api/SccApi.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {
std::string g_traceFile;

struct NamedValue {
    LONG value;
    const char* name;
};

const NamedValue kResultNames[] = {
    {7, "SCC_I_SHARESUBPROJOK"},
    {6, "SCC_I_FILEDIFFERS"},
    {5, "SCC_I_RELOADFILE"},
    {4, "SCC_I_FILENOTAFFECTED"},
    {3, "SCC_I_PROJECTCREATED"},
    {2, "SCC_I_OPERATIONCANCELED"},
    {1, "SCC_I_ADV_SUPPORT"},
    {0, "SCC_OK"},
    {-1, "SCC_E_INITIALIZEFAILED"},
    {-2, "SCC_E_UNKNOWNPROJECT"},
    {-3, "SCC_E_COULDNOTCREATEPROJECT"},
    {-4, "SCC_E_NOTCHECKEDOUT"},
    {-5, "SCC_E_ALREADYCHECKEDOUT"},
    {-6, "SCC_E_FILEISLOCKED"},
    {-7, "SCC_E_FILEOUTEXCLUSIVE"},
    {-8, "SCC_E_ACCESSFAILURE"},
    {-9, "SCC_E_CHECKINCONFLICT"},
    {-10, "SCC_E_FILEALREADYEXISTS"},
    {-11, "SCC_E_FILENOTCONTROLLED"},
    {-12, "SCC_E_FILEISCHECKEDOUT"},
    {-13, "SCC_E_NOSPECIFIEDVERSION"},
    {-14, "SCC_E_OPNOTSUPPORTED"},
    {-15, "SCC_E_NONSPECIFICERROR"},
    {-16, "SCC_E_OPNOTPERFORMED"},
    {-17, "SCC_E_TYPENOTSUPPORTED"},
    {-18, "SCC_E_VERIFYMERGE"},
    {-19, "SCC_E_FIXMERGE"},
    {-20, "SCC_E_SHELLFAILURE"},
    {-21, "SCC_E_INVALIDUSER"},
    {-22, "SCC_E_PROJECTALREADYOPEN"},
    {-23, "SCC_E_PROJSYNTAXERR"},
    {-24, "SCC_E_INVALIDFILEPATH"},
    {-25, "SCC_E_PROJNOTOPEN"},
    {-26, "SCC_E_NOTAUTHORIZED"},
    {-27, "SCC_E_FILESYNTAXERR"},
    {-28, "SCC_E_FILENOTEXIST"},
    {-29, "SCC_E_CONNECTIONFAILURE"},
};

// Indexed by the command number itself: command 3 yields "SCC_command_uncheckout". A name inserted
// in the middle would shift all later ones.
const char* const kCommandNames[] = {
    "SCC_command_get",    "SCC_command_checkout",   "SCC_command_checkin", "SCC_command_uncheckout",
    "SCC_command_add",    "SCC_command_remove",     "SCC_command_diff",    "SCC_command_history",
    "SCC_command_rename", "SCC_command_properties", "SCC_command_option",
};

const NamedValue kStatusBits[] = {
    {SCC_STATUS_CONTROLLED, "SCC_STATUS_CONTROLLED"}, {SCC_STATUS_CHECKEDOUT, "SCC_STATUS_CHECKEDOUT"},
    {SCC_STATUS_OUTOTHER, "SCC_STATUS_OUTOTHER"},     {SCC_STATUS_OUTEXCLUSIVE, "SCC_STATUS_OUTEXCLUSIVE"},
    {SCC_STATUS_OUTOFDATE, "SCC_STATUS_OUTOFDATE"},   {SCC_STATUS_DELETED, "SCC_STATUS_DELETED"},
    {SCC_STATUS_LOCKED, "SCC_STATUS_LOCKED"},         {SCC_STATUS_MERGED, "SCC_STATUS_MERGED"},
    {SCC_STATUS_SHARED, "SCC_STATUS_SHARED"},         {SCC_STATUS_PINNED, "SCC_STATUS_PINNED"},
    {SCC_STATUS_MODIFIED, "SCC_STATUS_MODIFIED"},     {SCC_STATUS_OUTBYUSER, "SCC_STATUS_OUTBYUSER"},
    {SCC_STATUS_NOMERGE, "SCC_STATUS_NOMERGE"},       {SCC_STATUS_RESERVED_1, "SCC_STATUS_RESERVED_1"},
    {SCC_STATUS_RESERVED_2, "SCC_STATUS_RESERVED_2"},
};

// Formats in two passes, one to measure and one to write. Measuring uses up its argument list, so
// it gets a copy and args stays intact for the second pass.
std::string FormatV(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0)
        return std::string();
    // The extra char is for the NUL that vsnprintf writes: "abc" measures 3 and needs 4. The
    // returned string leaves it out.
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    return std::string(buffer.data(), static_cast<size_t>(length));
}

bool AppendToFile(const std::string& path, const std::string& text) {
    // Share mode 0 makes the open fail while another handle to the file exists. OPEN_ALWAYS
    // creates a missing file, but not a missing folder.
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // An existing file opens positioned at its start, so without this move new text would
    // overwrite the oldest.
    SetFilePointer(file, 0, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    return true;
}
} // namespace

void SetTraceFile(const std::string& path) {
    g_traceFile = path;
}
const std::string& GetTraceFile() {
    return g_traceFile;
}

void WriteTrace(const char* format, ...) {
    if (g_traceFile.empty())
        return;
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    if (!AppendToFile(g_traceFile, text)) {
        MessageBoxA(nullptr, "Failed to create log file", "Pendra CVS SCC", MB_OK);
        // Also keeps later calls from showing the message box again.
        g_traceFile.clear(); // no further tracing until the library is loaded again
    }
}

const char* GetResultName(LONG code) {
    for (const NamedValue& row : kResultNames)
        if (row.value == code)
            return row.name;
    return "?";
}

const char* GetCommandName(LONG command) {
    if (command < 0 || command >= static_cast<LONG>(sizeof(kCommandNames) / sizeof(kCommandNames[0])))
        return "?";
    return kCommandNames[command];
}

std::string GetStatusNames(LONG status) {
    // Tested before the bits: the value is -1, which has every bit set and would match the whole
    // table.
    if (status == SCC_STATUS_INVALID)
        return "SCC_STATUS_INVALID";
    // Zero matches no row and would otherwise give an empty text.
    if (status == SCC_STATUS_NOTCONTROLLED)
        return "SCC_STATUS_NOTCONTROLLED";
    std::string names;
    // Names come in table order, each followed by a comma: controlled plus checked out gives
    // "SCC_STATUS_CONTROLLED,SCC_STATUS_CHECKEDOUT,". Bits without a row are dropped.
    for (const NamedValue& bit : kStatusBits)
        if ((status & bit.value) == bit.value) {
            names += bit.name;
            names += ',';
        }
    return names;
}
