#include "column_workers.hpp"

#include <algorithm>
#include <cfenv>
#include <chrono>

#include "fault.hpp"
#include "kept_between_runs.hpp"

namespace velmora {

int DefaultThreadCount() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(cores);
}

void MakePlainColumn(int col, const ColumnOutcome& outcome, PlainColumn& plain) {
    const size_t rows = outcome.pixels.size();
    plain.bytes.resize(rows);
    bool ok = true;
    int64_t steps = 0;
    for (size_t row = 0; row < rows; ++row) {
        const PlottedPixel& p = outcome.pixels[row];
        ok &= p.px == col && p.py == static_cast<int>(row) && p.orbitFault == FaultKind::None &&
              p.colourFault == FaultKind::None && !p.colour.direct;
        steps += p.steps;
        plain.bytes[row] = p.colour.lowByte();
    }
    plain.plain = ok;
    plain.steps = steps;
}

namespace {

// Eight columns a thread, and eight more, may wait to be committed: while
// the committer waits for a slow column, the others can run ahead. A
// committer that does not compute (a window's, which also paints and
// handles input) may be held up by its events now and then, so the workers
// may run further ahead of it rather than stop.
size_t SlotCount(int threads, bool takerComputes) {
    return static_cast<size_t>((takerComputes ? 8 : 64) * threads + 8);
}

}  // namespace

ColumnWorkers::ColumnWorkers(const ColumnPlan& plan, int first, int end, int threads, bool takerComputes)
    : plan_(plan),
      end_(end),
      takerComputes_(takerComputes),
      slots_(SlotCount(threads, takerComputes)),
      next_(first),
      taken_(first),
      last_(end - 1) {
    outcomes_ = KeptBetweenRuns<std::vector<ColumnOutcome>>::take();
    outcomes_.resize(slots_.size());
    plains_.resize(slots_.size());
    // A committer that computes whenever its next column is not ready counts
    // as one of the threads.
    const int workers = takerComputes ? std::max(threads - 1, 1) : std::max(threads, 1);
    threads_.reserve(static_cast<size_t>(workers));
    for (int t = 0; t < workers; ++t)
        threads_.push_back(ThreadWithCallersFloatState([this] { work(); }));
}

ColumnWorkers::~ColumnWorkers() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads_) t.join();
    size_t bytes = 0;
    for (const ColumnOutcome& outcome : outcomes_) bytes += outcome.pixels.capacity() * sizeof(PlottedPixel);
    KeptBetweenRuns<std::vector<ColumnOutcome>>::give(outcomes_, bytes);
}

// A column may start when its slot is free: the committer has taken the
// column that held it before.
bool ColumnWorkers::mayStart() const {
    return !stopping_ && next_ <= last_ && next_ < end_ && next_ < taken_ + static_cast<int>(slots_.size());
}

bool ColumnWorkers::computeNext(std::unique_lock<std::mutex>& lock) {
    if (!mayStart()) return false;
    const int col = next_++;
    Slot& slot = slotOf(col);
    ColumnOutcome& outcome = outcomes_[slotIndex(col)];
    PlainColumn& plain = plains_[slotIndex(col)];
    lock.unlock();
    std::exception_ptr error;
    try {
        ComputeColumn(plan_, col, outcome);
        MakePlainColumn(col, outcome, plain);
    } catch (...) {
        error = std::current_exception();
    }
    lock.lock();
    slot.col = col;
    slot.error = error;
    slot.ready = true;
    if (committerWanted()) ready_.notify_one();
    return true;
}

// The committer waits only for the column after the last it took; waking it
// for others would take a core from the workers. One that does not compute
// wakes on its own every few milliseconds to keep the window alive, and
// commits then whatever is ready: woken for each column as well, it would
// take a core from the workers for each (on a short-orbit picture, a
// reschedule for every column). It is woken only once they are halfway
// through the ring or have nothing left to start.
bool ColumnWorkers::committerWanted() const {
    const Slot& next = slots_[slotIndex(taken_)];
    if (!next.ready || next.col != taken_) return false;
    if (takerComputes_) return true;
    return next_ - taken_ >= static_cast<int>(slots_.size() / 2) || next_ > last_;
}

void ColumnWorkers::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || next_ > last_ || next_ >= end_ || mayStart(); });
        if (!computeNext(lock)) return;
    }
}

const ColumnOutcome& ColumnWorkers::take(int col, EventPump& pump, const bool& cancelRequested) {
    using Clock = std::chrono::steady_clock;
    constexpr auto kPumpInterval = std::chrono::milliseconds(8);
    Slot& slot = slotOf(col);
    std::unique_lock<std::mutex> lock(mutex_);
    auto nextPump = Clock::now() + kPumpInterval;
    while (!(slot.ready && slot.col == col)) {
        if (cancelRequested && last_ > col) {
            last_ = col;
            changed_.notify_all();
        }
        // Rather than wait, compute the next column not yet started (on a
        // short orbit the wait would be most of the committer's time). The
        // window is not pumped meanwhile, as on one thread while a column is
        // computed.
        if (takerComputes_ && computeNext(lock)) continue;
        ready_.wait_until(lock, nextPump);
        if (Clock::now() >= nextPump) {
            lock.unlock();
            pump.pumpWhileWaiting();
            lock.lock();
            nextPump = Clock::now() + kPumpInterval;
        }
    }
    if (slot.error) std::rethrow_exception(slot.error);
    return outcomes_[slotIndex(col)];
}

void ColumnWorkers::release(int col) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Slot& slot = slotOf(col);
        slot.ready = false;
        slot.col = -1;
        taken_ = col + 1;
    }
    changed_.notify_all();
}

}  // namespace velmora
