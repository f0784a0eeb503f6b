#pragma once
// Fresh files are made read-only after the status query that found them has
// answered, by one thread of the provider's own.
//
// A status answer costs a few microseconds a file from a folder listing; an
// attribute change opens, changes and closes the file, which under Wine is
// several trips to the Wine server (half a millisecond a file on a quiet
// machine, far more on a busy one). An IDE opening a freshly checked-out
// solution would wait for all of them before seeing a single answer, and the
// answers do not depend on the marking.
//   FreshFile               a file a query found fresh, with what it saw of it
//   MarkReadOnlyLater       queues the fresh files of one query, once it has answered
//   StopReadOnlyMarking     drops the queue and waits for the worker's end; every
//                           command that changes working files calls it first,
//                           so no command runs alongside the marking (the next
//                           query queues whatever is still fresh)
//   WaitForReadOnlyMarking  until every queued file is done
//   MarkIfStillFresh        one file, marked only when nothing changed it since
//                           the query saw it and it has no pristine copy

#include "workcopy/FileQuery.h"

#include <string>
#include <vector>

struct FreshFile {
    std::string path;
    workcopy::FileFacts seen;
};

void MarkReadOnlyLater(std::vector<FreshFile> files);
void StopReadOnlyMarking();
void WaitForReadOnlyMarking();
bool MarkIfStillFresh(const std::string& path, const workcopy::FileFacts& seen);
