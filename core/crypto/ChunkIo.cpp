/*
 * Two lanes, each a small ring of operations with its own thread, carry the file calls while the
 * caller works on another buffer. The caller queues under m_mutex and wakes a lane; Run takes the
 * oldest operation, does the file call, keeps its count or error in the slot and signals
 * m_finished, on which QueueRead, TakeRead and FinishWrites wait. Operations skipped after a
 * failed write still count as finished, so those waits end.
 */
#include "core/crypto/ChunkIo.h"

#include <pthread.h>

#include <cassert>

#include "platform/File.h"

namespace Tresora::Security {

ChunkIo::ChunkIo(CFile& source, CFile& destination)
    : m_source(source), m_destination(destination) {
    // Started in the body, when every member the threads use is already initialised.
    m_reader.thread = std::thread([this] { Run(m_reader, true); });
    try {
        m_writer.thread = std::thread([this] { Run(m_writer, false); });
    } catch (...) {
        // A constructor that throws gets no destructor call, and destroying a running std::thread
        // ends the process, so the reader is joined here.
        Stop();
        throw;
    }
}

ChunkIo::~ChunkIo() { Stop(); }

void ChunkIo::Stop() noexcept {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex, so a lane about to sleep cannot miss it.
        m_stop = true;
    }
    for (Lane* lane : {&m_reader, &m_writer}) {
        lane->wake.notify_one();
        if (lane->thread.joinable()) lane->thread.join();
    }
}

void ChunkIo::Queue(Lane& lane, const Operation& operation) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        assert(lane.queued - lane.finished < Lane::kSlots);
        // Both counts only grow: with 4 slots, operation number 5 goes to slot 1. The assignment
        // also clears an old error.
        lane.operations[lane.queued % Lane::kSlots] = operation;
        ++lane.queued;
    }
    lane.wake.notify_one();
}

void ChunkIo::QueueRead(unsigned char* buffer, size_t count) {
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        assert(m_reader.queued == m_reader.finished);
        // Reading into a buffer whose write is still pending would change the bytes being written.
        m_finished.wait(lock, [&] {
            for (uint64_t i = m_writer.finished; i < m_writer.queued; ++i)
                if (m_writer.operations[i % Lane::kSlots].buffer == buffer) return false;
            return true;
        });
    }
    Queue(m_reader, {buffer, count, nullptr});
}

void ChunkIo::QueueWrite(const unsigned char* buffer, size_t count) {
    // The writing thread only reads from the buffer.
    Queue(m_writer, {const_cast<unsigned char*>(buffer), count, nullptr});
}

size_t ChunkIo::TakeRead() {
    std::exception_ptr readError;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        assert(m_reader.queued > 0);
        m_finished.wait(lock, [this] { return m_reader.finished == m_reader.queued; });
        const Operation& read = m_reader.operations[(m_reader.queued - 1) % Lane::kSlots];
        if (!read.error && !m_writeError) return read.count;
        readError = read.error;
    }
    // Called after the lock is released, because it locks the same non-recursive mutex.
    FinishWrites();  // throws a write's failure
    if (readError) std::rethrow_exception(readError);
    return 0;  // not reached: a read is only dropped after a failed write
}

void ChunkIo::FinishWrites() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_finished.wait(lock, [this] { return m_writer.finished == m_writer.queued; });
    if (m_writeError) std::rethrow_exception(m_writeError);
}

uint64_t ChunkIo::WritesDone() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_writesDone;
}

void ChunkIo::Run(Lane& lane, bool reading) {
    // Named for whoever lists the process's threads.
    pthread_setname_np(pthread_self(), reading ? kReaderName : kWriterName);
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        lane.wake.wait(lock, [&] { return m_stop || lane.finished < lane.queued; });
        if (m_stop) return;
        Operation& operation = lane.operations[lane.finished % Lane::kSlots];
        // After a failed write nothing more is read or written: the loop on one thread
        // would have stopped there.
        if (!m_writeError) {
            // Unlocked, so the caller and the other lane go on during slow file calls. The slot
            // stays reserved because finished has not advanced yet.
            lock.unlock();
            try {
                if (reading)
                    operation.count = m_source.Read(operation.buffer, operation.count);
                else
                    m_destination.Write(operation.buffer, operation.count);
            } catch (...) {
                operation.error = std::current_exception();
            }
            lock.lock();
            if (!reading) {
                if (operation.error) m_writeError = operation.error;
                else ++m_writesDone;
            }
        }
        ++lane.finished;
        m_finished.notify_all();
    }
}

}  // namespace Tresora::Security
