#pragma once
// The reading and the writing thread of a large file call: one reads the source ahead, the
// other writes the destination behind, each in the order its work was queued, while the
// caller's thread runs the cipher on the chunk between them.
//
// A failure comes back on the caller's thread as the loop on one thread (read chunk k, write
// chunk k, read chunk k + 1, ...) would have met it: a write that failed stops every later
// read and write, and a failed or short read of chunk k + 1 counts only once the write of
// chunk k, queued after it, is done (that write's own failure comes first).
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>

class CFile;

namespace Tresora::Security {

class ChunkIo {
public:
    // Starts both threads; throws std::system_error when one cannot start (none is left).
    ChunkIo(CFile& source, CFile& destination);
    // Drops what is still queued, lets the reads and writes under way end and joins: neither
    // file is touched after it returns.
    ~ChunkIo();
    ChunkIo(const ChunkIo&) = delete;
    ChunkIo& operator=(const ChunkIo&) = delete;

    // Queues a read of up to count bytes (fewer only at the end of the source) into buffer,
    // once the writes queued from that buffer are done. One read at a time: the next is
    // queued after TakeRead of this one.
    void QueueRead(unsigned char* buffer, size_t count);
    // Queues a write of count bytes; the buffer must stay as it is until the write is done.
    void QueueWrite(const unsigned char* buffer, size_t count);
    // Waits for the queued read and returns how many bytes it read. When it failed, or a
    // write did: waits for every write queued so far and throws the first write's failure,
    // else the read's.
    size_t TakeRead();
    // Waits for every queued write; throws the failure of the one that failed.
    void FinishWrites();
    // Writes done so far without failure.
    uint64_t WritesDone() const;

    // The threads' names (at most 15 characters).
    static constexpr const char* kReaderName = "tresora read";
    static constexpr const char* kWriterName = "tresora write";

private:
    struct Operation {
        unsigned char* buffer = nullptr;
        size_t count = 0;
        std::exception_ptr error;
    };
    // One thread's queue. A call has at most two writes and one read under way.
    struct Lane {
        static constexpr uint64_t kSlots = 4;
        Operation operations[kSlots];
        uint64_t queued = 0;    // queued so far
        uint64_t finished = 0;  // done or dropped so far
        std::condition_variable wake;
        std::thread thread;
    };

    void Run(Lane& lane, bool reading);
    void Queue(Lane& lane, const Operation& operation);
    void Stop() noexcept;

    CFile& m_source;
    CFile& m_destination;
    mutable std::mutex m_mutex;
    std::condition_variable m_finished;  // an operation of either lane finished
    Lane m_reader;
    Lane m_writer;
    uint64_t m_writesDone = 0;
    std::exception_ptr m_writeError;
    bool m_stop = false;
};

}  // namespace Tresora::Security
