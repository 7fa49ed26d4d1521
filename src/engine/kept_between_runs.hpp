#pragma once
// Memory that one run hands to the next, process-wide. A run's large
// working memory, freed at its end and made anew at the next run, costs a
// page fault (a page zeroed by the system) for each of its pages, which on
// some machines costs more than computing a short-orbit picture's pixels.
// The holder takes over the last finished run's memory and keeps its room;
// what it held before is the holder's to overwrite, never to read.

#include <cstddef>
#include <mutex>

namespace velmora {

// At most this much is kept between runs by each kind of holder.
inline constexpr size_t kKeptBetweenRunsBytes = size_t{64} << 20;

template <class T>
class KeptBetweenRuns {
public:
    // The last finished run's memory, or an empty T (when none is kept, or
    // another run holds it: two runs at once simply allocate).
    static T take() {
        T out;
        const std::lock_guard<std::mutex> lock(mutex());
        out.swap(spare());
        return out;
    }
    // Keeps `value`'s memory (`bytes` in all) for the next run, unless some
    // is kept already or it is too large to keep.
    static void give(T& value, size_t bytes) {
        if (bytes == 0 || bytes > kKeptBetweenRunsBytes) return;
        const std::lock_guard<std::mutex> lock(mutex());
        if (spare().empty()) value.swap(spare());
    }

private:
    // Leaked on purpose: a run that ends during the process's exit must not
    // meet them destroyed.
    static std::mutex& mutex() {
        static auto* m = new std::mutex;
        return *m;
    }
    static T& spare() {
        static auto* s = new T;
        return *s;
    }
};

}  // namespace velmora
