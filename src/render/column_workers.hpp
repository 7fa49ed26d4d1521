#pragma once
// Columns of one run computed ahead on worker threads. The committer takes
// them strictly in column order, so whatever it shows and stores is what a
// one-thread run shows and stores; the workers only run ahead of it, by a
// few columns at most, and never touch the program's state.

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "column.hpp"
#include "picture_view.hpp"
#include "run_context.hpp"

namespace velmora {

// The number of threads a run uses unless told otherwise: the machine's
// cores (one when that cannot be told).
int DefaultThreadCount();

// A column as the committer plots it when each of its pixels lies in it,
// row after row from the top, with a palette index and no fault (nearly
// every column of a picture without inversion or sphere): the bytes and the
// steps of its orbits. Made by the thread that computed the column, while
// the pixels are still in its cache; the committer, often on another core,
// then reads a byte a pixel rather than the whole outcome.
struct PlainColumn {
    bool plain = false;
    int64_t steps = 0;
    std::vector<uint8_t> bytes;
};
void MakePlainColumn(int col, const ColumnOutcome& outcome, PlainColumn& plain);

class ColumnWorkers {
public:
    // Starts the workers on columns first..end-1 of the run `plan`, which
    // must outlive them: `threads` less one when the thread that takes the
    // columns computes too, else `threads`. Each worker sets up its
    // floating-point state as the calling thread has it.
    ColumnWorkers(const ColumnPlan& plan, int first, int end, int threads, bool takerComputes = true);
    // Stops the workers, finishing at most the columns they are computing,
    // and discards every column not taken.
    ~ColumnWorkers();
    ColumnWorkers(const ColumnWorkers&) = delete;
    ColumnWorkers& operator=(const ColumnWorkers&) = delete;

    // Column `col`, the next in order, once computed; valid until
    // release(col). Until it is ready the calling thread computes columns
    // not yet started (when it computes at all), and while it waits `pump`
    // keeps the window alive; once `cancelRequested` is set no column after
    // `col` is started.
    const ColumnOutcome& take(int col, EventPump& pump, const bool& cancelRequested);
    // The taken column's plain form.
    const PlainColumn& plain(int col) const { return plains_[slotIndex(col)]; }
    void release(int col);

private:
    struct Slot {
        int col = -1;  // the column it holds once ready
        bool ready = false;
        std::exception_ptr error;
    };

    void work();
    // Whether the next column may start (the lock held).
    bool mayStart() const;
    // Whether the committer is to be woken now (the lock held).
    bool committerWanted() const;
    // Computes the next column if it may start, the lock released meanwhile;
    // whether it did.
    bool computeNext(std::unique_lock<std::mutex>& lock);
    size_t slotIndex(int col) const { return static_cast<size_t>(col) % slots_.size(); }
    Slot& slotOf(int col) { return slots_[slotIndex(col)]; }

    const ColumnPlan& plan_;
    const int end_;
    const bool takerComputes_;
    std::mutex mutex_;
    std::condition_variable changed_;  // for the workers: a slot freed, a stop
    std::condition_variable ready_;    // for the committer: its next column done
    std::vector<Slot> slots_;  // a ring: column col lives in slot col % size
    // Each slot's column; the last run's, their room kept.
    std::vector<ColumnOutcome> outcomes_;
    std::vector<PlainColumn> plains_;
    int next_;                 // the next column to start
    int taken_;                // columns before this one are committed
    int last_;                 // no column after this one is started
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace velmora
