#pragma once
// Owning handles for minizip's archives. A writer dropped without zipClose (an early return, an
// exception) is closed by its handle: minizip's state is freed and its output left for the
// caller's own staged file to discard. A reader is closed the same way.
#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <memory>
#include <type_traits>

namespace Tresora::Zip {

struct MinizipWriterClose {
    void operator()(zipFile zip) const noexcept { zipClose(zip, nullptr); }
};
// Closes with zipClose(writer.release(), comment) to see the result of the close.
using MinizipWriter = std::unique_ptr<std::remove_pointer_t<zipFile>, MinizipWriterClose>;

struct MinizipReaderClose {
    void operator()(unzFile zip) const noexcept { unzClose(zip); }
};
using MinizipReader = std::unique_ptr<std::remove_pointer_t<unzFile>, MinizipReaderClose>;

}  // namespace Tresora::Zip
