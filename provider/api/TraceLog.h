// TraceLog.h - the trace log of API calls and the names it prints.
//   WriteTrace       appends one formatted text when tracing is on
//   TracePtr         a pointer as at least 8 hex digits (full width on 64-bit)
//   GetResultName, GetCommandName, GetStatusNames
#pragma once

#include <windows.h>

#include <cinttypes>
#include <string>

// The trace file; empty switches tracing off.
void SetTraceFile(const std::string& path);
const std::string& GetTraceFile();

void WriteTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Format of a pointer where the trace shows "%08x": the pointer's full value.
#define TRACE_PTR "%08" PRIxPTR
inline uintptr_t TracePtr(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

const char* GetResultName(LONG code);
const char* GetCommandName(LONG command);
std::string GetStatusNames(LONG status);
