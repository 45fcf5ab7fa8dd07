// The limits of the generator's writes to standard output, as its README and
// manual page state them: the tests check the program's writes against these
// figures, and the figures against the documents and the code.
#pragma once

#include <cstddef>

namespace
{

// The most bytes of whole lines that one write hands a pipe or a socket; a
// longer line goes alone.
constexpr size_t DOCUMENTED_PIPE_WRITE = 8 << 10;
// The same into a file or a device.
constexpr size_t DOCUMENTED_FILE_WRITE = 256 << 10;
// The size that a pipe is widened to, on Linux.
constexpr size_t DOCUMENTED_PIPE_SIZE = 1 << 20;

} // namespace
