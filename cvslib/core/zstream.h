// zstream.h - the "Gzip-stream" compression layer (zlib format both ways).
#pragma once
#include <memory>
#include <string>

#include "stream.h"

namespace cvs {

// Wraps a stream so that everything written is deflated and everything read is
// inflated. already_read holds bytes that arrived before compression started.
std::unique_ptr<Stream> make_zstream(std::unique_ptr<Stream> inner, int level, std::string already_read);

} // namespace cvs
