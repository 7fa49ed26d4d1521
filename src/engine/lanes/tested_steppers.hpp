#pragma once
// The steppers that make the whole one-pixel orbit loop: the stalk test after
// each step, the orbit history and any number of minimum steps. The column
// driver (lane_column.cpp) runs them like the plain steppers of
// lane_steppers.hpp and then colours each finished orbit from the state
// orbit() gives.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "attracting_disc.hpp"
#include "complex.hpp"
#include "custom_program.hpp"
#include "copy_bytes.hpp"
#include "fault.hpp"
#include "formulas.hpp"
#include "kinds.hpp"
#include "repeat_watch.hpp"
#include "run_context.hpp"
#include "stalks.hpp"

namespace velmora::lanes {

// Lanes whose orbits are made one after another, each whole within
// advance(): a lane keeps its row's start values, and a copy of a busy lane
// shares its original's result instead of making the orbit again (a copy
// ends as its original does). Derived::makeOrbit(start, out) makes one.
// With kTakesParts an orbit's first step can be given tabled library values.
// With kPaired, Derived::makeOrbits(starts, outs, lanes, n) makes the orbits
// of the n lanes listed instead, in any order.
template <class Derived, bool kTakesParts = false, bool kPaired = false>
class OrbitAfterOrbit {
public:
    static constexpr int kLaneCount = 4;

    bool load(int l, const Complex& z0, const Complex& c, int64_t) {
        CopyBytes(start_[l].z, z0);
        CopyBytes(start_[l].c, c);
        start_[l].ofX = nullptr;
        source_[l] = l;
        return false;
    }
    bool load(int l, const Complex& z0, const Complex& c, int64_t limit, const TabledParts& parts)
        requires kTakesParts
    {
        load(l, z0, c, limit);
        start_[l].ofX = &parts.ofX;
        start_[l].ofY = &parts.ofY;
        return false;
    }

    void copy(int to, int from) { source_[to] = source_[from]; }
    unsigned advance() {
        const Derived& derived = *static_cast<const Derived*>(this);
        if constexpr (kPaired) {
            int lanes[kLaneCount];
            int n = 0;
            for (int l = 0; l < kLaneCount; ++l)
                if (source_[l] == l) lanes[n++] = l;
            derived.makeOrbits(start_, out_, lanes, n);
        } else {
            for (int l = 0; l < kLaneCount; ++l)
                if (source_[l] == l) derived.makeOrbit(start_[l], out_[l]);
        }
        return (1u << kLaneCount) - 1;
    }
    // The finished orbit as the colour rules read it; they run on it in place.
    OrbitState& orbit(int l) { return out_[source_[l]]; }

protected:
    struct Start {
        Complex z, c;
        // The tabled library values of z's parts, if given.
        const XParts* ofX = nullptr;
        const YParts* ofY = nullptr;
    };

private:
    Start start_[kLaneCount];
    int source_[kLaneCount] = {};  // the lane whose orbit this one makes
    OrbitState out_[kLaneCount];
};

// One pass of the one-pixel orbit loop on o, the formula's step made by
// step(o): the history, the step, the modulus, the stalk test past the
// minimum steps; whether the orbit goes on. The counter cannot overflow: the
// lanes take only runs whose limits lie below the largest integer.
template <int kBailout, int S, bool kHistory, class Step>
[[gnu::always_inline]] inline bool OrbitLoopStep(OrbitState& o, const RunContext& rc, const Step& step) {
    if constexpr (kHistory) {
        o.previousModulus = o.modulus;
        o.lastZ = o.z;
    }
    step(o);
    o.modulus = BailoutModulus<kBailout>(o.z);
    if (o.iteration > rc.minit) {
        o.lastTested = o.iteration;
        StalkTestOf<NoCheck, S>(o, rc);
    }
    ++o.iteration;
    return (!o.trapHit && o.iteration <= rc.miter && o.modulus <= rc.maxmod) || o.iteration <= rc.minit;
}

// Any formula, with what the plain steppers leave out; Step makes a step
// (and Step::begin what an orbit needs once). Each orbit makes exactly the
// steps of the one-pixel orbit loop and leaves its whole orbit state, which
// the colour rules then read. There is no repeat detection: the stalk tests'
// state (the circle count, the last values, the caught position) is part of
// the orbit, and most of these orbits end at a catch long before their
// limit. A stalk test's own fault lands in the flags with the formula's, and
// sends the batch to the checked path like any other.
// The orbits of a batch are made one after another, and the flags are read
// once for the batch.
// The stalk type is a compile-time constant, or kStalkDynamic to read the
// run's.
template <class Step, int kBailout, int kStalk>
class WholeOrbitStepper : public OrbitAfterOrbit<WholeOrbitStepper<Step, kBailout, kStalk>> {
    using Start = typename WholeOrbitStepper::Start;

public:

    // The history belongs to the run's type: the types that look only at the
    // finished orbit share the loop of No Stalks, and some of them read it.
    WholeOrbitStepper(const RunContext& rc, const Step& step) : rc_(rc), step_(step) {
        // A loop for each stalk type that tests every step: a test read from
        // the run at each step would be a call, around which every value on
        // the x87 stack is stored and loaded again.
        const bool history = StalkNeedsHistory(rc.StalkType);
        if constexpr (kStalk == kStalkDynamic) {
            // The types tested at each step keep their own history; the rest
            // share No Stalks' loop.
            WithStalkType(rc.StalkType, [&]<int S>() {
                if constexpr (S == kStalkNone)
                    run_ = history ? &WholeOrbitStepper::template run<true, S> : &WholeOrbitStepper::template run<false, S>;
                else
                    run_ = &WholeOrbitStepper::template run<StalkNeedsHistory(S), S>;
            });
        } else {
            run_ = history ? &WholeOrbitStepper::template run<true, kStalk>
                           : &WholeOrbitStepper::template run<false, kStalk>;
        }
    }

    void makeOrbit(const Start& start, OrbitState& out) const { (this->*run_)(start, out); }

private:

    // The whole one-pixel loop.
    // Runs on the lane's own state: a copy of a local state at the end would
    // read what the loop's x87 stores have only just written, and wait.
    template <bool kHistory, int S>
    [[gnu::noinline]] void run(const Start& start, OrbitState& o) const {
        o = OrbitState::Reset(start.z.re, start.z.im);
        CopyBytes(o.c, start.c);
        step_.begin(o);
        while (OrbitLoopStep<kBailout, S, kHistory>(o, rc_, step_)) {
        }
    }

    const RunContext& rc_;
    Step step_;
    void (WholeOrbitStepper::*run_)(const Start&, OrbitState&) const;
};

// A built-in formula's step.
template <int kFormula>
struct BuiltInStep {
    const RunContext& rc;
    void begin(OrbitState&) const {}
    void operator()(OrbitState& o) const { FormulaStepOf<NoCheck, kFormula>(o, rc); }
};

template <int kFormula, int kBailout, int kStalk>
class TestedStepper : public WholeOrbitStepper<BuiltInStep<kFormula>, kBailout, kStalk> {
public:
    explicit TestedStepper(const RunContext& rc)
        : WholeOrbitStepper<BuiltInStep<kFormula>, kBailout, kStalk>(rc, BuiltInStep<kFormula>{rc}) {}
};

// A custom program's orbits under a stalk type, four side by side: the
// compiled program (which makes the interpreter's results bit for bit at a
// fraction of its cost) steps all four at once, as in the lanes without
// stalks, and each lane's orbit state then takes the rest of the one-pixel
// loop's step: the history, the modulus, the stalk test and the end test.
// Each lane makes its own orbit's steps, so the orbits and their faults are
// the one-pixel path's; the colour rules read each lane's state in place.
template <int kBailout, int kStalk>
class CustomTrapStepper {
public:
    static constexpr int kLaneCount = 4;
    CustomTrapStepper(const RunContext& rc, const CustomProgram& program) : rc_(rc), program_(program) {
        lanes_.setConstants(rc.u, rc.v, rc.w);
    }

    bool load(int l, const Complex& z0, const Complex& c, int64_t) {
        // A fresh state field by field, its long doubles as bytes: assigned,
        // each would be an x87 store, and the whole struct copied a string
        // move, either costing more than most orbits here. (pokornyZ is no
        // custom program's.)
        static const OrbitState kFresh{};
        OrbitState& o = orbit_[l];
        CopyBytes(o.z, z0);
        CopyBytes(o.c, c);
        o.iteration = kFresh.iteration;
        CopyBytes(o.modulus, kFresh.modulus);
        CopyBytes(o.previousModulus, kFresh.previousModulus);
        CopyBytes(o.lastZ, kFresh.lastZ);
        CopyBytes(o.secondLastZ, kFresh.secondLastZ);
        o.trapHit = kFresh.trapHit;
        CopyBytes(o.trapValue, kFresh.trapValue);
        o.lastTested = kFresh.lastTested;
        o.circleCount = kFresh.circleCount;
        o.imageHit = kFresh.imageHit;
        o.imageColour = kFresh.imageColour;
        o.pixelColour = kFresh.pixelColour;
        CopyBytes(lanes_.value[kSlotZ][l], z0);
        CopyBytes(lanes_.value[kSlotC][l], c);
        RunCustomInvariants(program_, lanes_, l);
        return false;
    }
    void copy(int to, int from) {
        for (auto& slot : lanes_.value) CopyBytes(slot[to], slot[from]);
        CopyBytes(orbit_[to], orbit_[from]);
    }
    unsigned advance() {
        for (;;) {
            RunCustomProgram(program_, lanes_);
            unsigned stopped = 0;
            for (int l = 0; l < kLaneCount; ++l) {
                const Complex& z = lanes_.value[kSlotZ][l];
                const auto step = [&](OrbitState& o) {
                    o.z.re = z.re;
                    o.z.im = z.im;
                };
                if (!OrbitLoopStep<kBailout, kStalk, StalkNeedsHistory(kStalk)>(orbit_[l], rc_, step))
                    stopped |= 1u << l;
            }
            if (stopped) return stopped;
        }
    }
    OrbitState& orbit(int l) { return orbit_[l]; }

private:
    const RunContext& rc_;
    const CustomProgram& program_;
    CustomLaneValues<kLaneCount> lanes_;
    OrbitState orbit_[kLaneCount];
};

// The values of a stalk test that do not depend on the orbit (R*R, R-W,
// ...), worked out once per column instead of at every tested step. Working
// one out gives the value every step would give; only its fault would belong
// to the step that first needs it (and to no pixel whose orbit never gets
// there), so a run where one faults keeps the stepper that works them out as
// it goes. A value that is not a number raises nothing until compared, and
// the tests below compare it where the one-pixel tests do.
struct TrapConstants {
    long double R = 0.0L, W = 0.0L, maxmod = 0.0L;
    long double R2 = 0.0L;          // Circle, Annulus, hypercross: R*R
    long double middle = 0.0L;      // Annulus: R-W; Square band: R-W
    long double inner2 = 0.0L;      // Annulus: (R-W-W)^2
    long double inner = 0.0L;       // Square band: R-2W
    long double threeQuarters = 0.0L;  // Image: 0.75R

    // False where working them out raises a fault flag.
    static bool Make(const RunContext& rc, int stalk, TrapConstants& k) {
        ClearFloatFaults();
        k.R = rc.trapRadius;
        k.W = rc.trapWidth;
        k.maxmod = rc.maxmod;
        switch (stalk) {
        case kStalkCircle:
        case kStalkHypercross: k.R2 = k.R * k.R; break;
        case kStalkAnnulus:
            k.R2 = k.R * k.R;
            k.middle = k.R - k.W;
            k.inner2 = (k.middle - k.W) * (k.middle - k.W);
            break;
        case kStalkSquareBand:
            k.inner = k.R - 2.0L * k.W;
            k.middle = k.R - k.W;
            break;
        case kStalkImage: k.threeQuarters = 0.75L * k.R; break;
        default: break;
        }
        const bool clear = !FloatFaultPending();
        ClearFloatFaults();
        return clear;
    }

    // The test of stalks.hpp after a step past the minimum ones, with these
    // constants, for the types that read only the new z and its modulus m
    // (Cross, Circle, Annulus, Square band, the image trap, hypercross).
    // Inline: the loops that call it keep their values on the x87 stack.
    template <int kStalk>
    [[gnu::always_inline]] void test(long double zr, long double zi, long double m, int32_t minit, long double p3,
                                     const TrapImage& image, long double& value, bool& hit, int32_t& circleCount,
                                     ColourValue& imageColour) const {
        if constexpr (kStalk == kStalkCross) {
            const long double ax = fabsl(zr), ay = fabsl(zi);
            if (ax < R) value = ax / R, hit = true;
            if (ay < R) value = ay / R, hit = true;
        } else if constexpr (kStalk == kStalkCircle) {
            if (m < R2) {
                // The position is only read once caught, and working it out
                // cannot fault (the modulus lies below R*R > 0).
                if (circleCount == minit) value = sqrtl(m) / R, hit = true;
                // Counts tested steps at most, which lie below the largest
                // integer: no overflow to check, and no call that would move
                // the loop's values off the x87 stack.
                ++circleCount;
            }
        } else if constexpr (kStalk == kStalkAnnulus) {
            if (m < R2 && m > inner2) value = fabsl(middle - sqrtl(m)) / W, hit = true;
        } else if constexpr (kStalk == kStalkSquareBand) {
            const long double ax = fabsl(zr), ay = fabsl(zi);
            if (R > ay && ay > inner && ay > ax) value = fabsl(middle - ay) / W, hit = true;
            if (R > ax && ax > inner && ax > ay) value = fabsl(middle - ax) / W, hit = true;
        } else if constexpr (kStalk == kStalkImage) {
            if (R > fabsl(zr) && fabsl(zi) < threeQuarters &&
                stalk::ImageCatch<NoCheck>(zr, zi, R, p3, image, value, imageColour))
                hit = true;
        } else if constexpr (kStalk == kStalkHypercross) {
            const long double product = fabsl(zr) * fabsl(zi);
            if (product < R2) value = product / R2, hit = true;
        }
    }
};

// Where TrapStepper can make orbits two at a time: 1/(z^3+c), whose step is
// one long chain of products ending in divisions that another orbit's step
// can fill, under the types whose tests keep at most two values of their
// own. Elsewhere two orbits' values, stored and loaded at every step for
// want of x87 registers, cost more than the overlap gains: up to twice the
// time on the other formulas that divide, and under Median, Annulus and
// Square band.
template <int K, int kStalk>
inline constexpr bool kTrapPairs =
    K == kFormulaRecipZ3C && (kStalk == kStalkCross || kStalk == kStalkCircle || kStalk == kStalkConverge ||
                              kStalk == kStalkSlope1 || kStalk == kStalkSlope2 || kStalk == kStalkModulusDiff ||
                              kStalk == kStalkHypercross);

// A built-in formula K with stalk type S, one orbit after another, its state
// cut to what that type reads: no formula state beyond z, c (and Pokorny's
// last z), the history only where the type looks at it, and the test's run
// constants worked out once. The loop runs on plain local values, which the
// compiler keeps on the x87 stack: an orbit state in memory would cost an
// 80-bit store and load for each value at every step, more than the step
// itself, and two orbits side by side do not fit on the stack's eight
// registers (only kTrapPairs gains from them all the same). A batch is
// several orbits made one after the other, so that the flags are read once
// for all of them. The arithmetic of each step is that of the one-pixel loop,
// in its order, so the orbits and the faults are the same.
template <int K, int kBailout, int kStalk>
class TrapStepper
    : public OrbitAfterOrbit<TrapStepper<K, kBailout, kStalk>, kStepTakesPointParts<K>, kTrapPairs<K, kStalk>> {
    friend OrbitAfterOrbit<TrapStepper, kStepTakesPointParts<K>, kTrapPairs<K, kStalk>>;
    using Start = typename TrapStepper::Start;
    static_assert(K != kFormulaCustom, "the custom formula keeps its own state");

public:
    static constexpr bool kTakesParts = kStepTakesPointParts<K>;

    // With paired, where the formula and type allow, orbits go two at a time.
    TrapStepper(const RunContext& rc, const TrapConstants& k, bool paired = false)
        : paired_(kTrapPairs<K, kStalk> && paired),
          rc_(rc),
          k_(k),
          minit_(rc.minit),
          miter_(rc.miter),
          p3_(rc.p3),
          image_(stalk::RunTrapImage(rc)),
          disc_(rc),
          misses_(k.R, k.R2, k.inner, k.inner2, k.threeQuarters, image_),
          looksForDiscs_(disc_.on() && misses_.on()) {}


private:
    // The history each type reads: the modulus of the step before
    // (Converge's test, Modulus Diff.'s rule), the z before (Median's test,
    // Slope 1's rule).
    static constexpr bool kPreviousModulus = kStalk == kStalkConverge || kStalk == kStalkModulusDiff;
    static constexpr bool kLastZ = kStalk == kStalkSlope1 || kStalk == kStalkMedian;

    // The orbit between the stretches of steps.
    struct Orbit {
        long double zr, zi, cr, ci, pr, pi;
        long double m = 0.0L, value = 0.0L, previousModulus = 0.0L;
        long double lastRe = 1.0L, lastIm = 10.0L, secondRe = 1.0L, secondIm = 10.0L;
        int32_t it = 1, circleCount = 0;
        bool hit = false;
        ColourValue imageColour;
    };

    // Everything of the loop that the rest of an orbit depends on: z, the
    // value Pokorny's step reads besides, Median's two zs before, Circle's
    // count. (The modulus, and Converge's one before, follow from z.)
    struct Looked {
        Complex z, p, last, second;
        int32_t count;
        friend bool SameBits(const Looked& a, const Looked& b) {
            return SameBits(a.z, b.z) && (K != kFormulaPokorny || SameBits(a.p, b.p)) &&
                   (kStalk != kStalkMedian || (SameBits(a.last, b.last) && SameBits(a.second, b.second))) &&
                   (kStalk != kStalkCircle || a.count == b.count);
        }
    };
    // What an orbit being made keeps besides its values: the watch for its
    // repeats, and whether it looks for discs.
    struct Slot {
        RepeatWatch<Looked> watch;
        bool looksNow = false;
    };

    // The whole orbit from its start; leaves what the colour rules read.
    // Kept out of line: inlined into the column's driver, its loop would
    // share the x87 stack with whatever the driver keeps there.
    [[gnu::noinline]] void makeOrbit(const Start& start, OrbitState& o) const {
        Orbit s = begin(start, slots_[0]);
        if constexpr (kTakesParts) {
            if (start.ofX) {
                const TabledParts parts{start.z.re, start.z.im, *start.ofX, *start.ofY};
                steps<true>(s, slots_[0], &parts);
                return finish(s, o);
            }
        }
        steps<false>(s, slots_[0]);
        finish(s, o);
    }

    // The orbits of the n lanes listed, two side by side: when one of the
    // two ends, the next lane's orbit takes its place, and the last one
    // left goes on alone.
    [[gnu::noinline]] void makeOrbits(const Start* starts, OrbitState* outs, const int* lanes, int n) const {
        if (!paired_ || n < 2) {
            for (int i = 0; i < n; ++i) makeOrbit(starts[lanes[i]], outs[lanes[i]]);
            return;
        }
        Orbit s[2];
        int lane[2] = {lanes[0], lanes[1]};
        for (int i = 0; i < 2; ++i) s[i] = begin(starts[lane[i]], slots_[i]);
        int next = 2;
        for (;;) {
            const unsigned ended = pairSteps(s[0], s[1]);
            bool going[2] = {true, true};
            for (int i = 0; i < 2; ++i) {
                if (!(ended & (1u << i))) continue;
                finish(s[i], outs[lane[i]]);
                if (next < n) {
                    lane[i] = lanes[next++];
                    s[i] = begin(starts[lane[i]], slots_[i]);
                } else {
                    going[i] = false;
                }
            }
            if (going[0] && going[1]) continue;
            for (int i = 0; i < 2; ++i) {
                if (!going[i]) continue;
                steps<false>(s[i], slots_[i]);
                finish(s[i], outs[lane[i]]);
            }
            return;
        }
    }

    // An orbit's start, and the slot that follows it readied.
    Orbit begin(const Start& start, Slot& slot) const {
        if constexpr (kLooksForRepeats) slot.watch.startAtFirstLook();
        if constexpr (kDiscs) {
            slot.looksNow = looksForDiscs_ && discBudget_.looking();
            if (looksForDiscs_ && !slot.looksNow) discBudget_.pass();
        }
        Orbit s;
        s.zr = start.z.re;
        s.zi = start.z.im;
        s.cr = start.c.re;
        s.ci = start.c.im;
        s.pr = start.z.re;
        s.pi = start.z.im;
        return s;
    }

    void finish(const Orbit& s, OrbitState& o) const {
        // What the colour rules read for this type; they write the colour
        // and the caught position, which nothing reads after them.
        o.iteration = s.it;
        o.modulus = s.m;
        o.trapHit = s.hit;
        o.imageHit = kStalk == kStalkImage && s.hit;
        // The loop ends at the step after a catch; the last tested step is
        // the last step, or none when no step came after the minimum ones.
        o.lastTested = s.it - 1 > minit_ ? s.it - 1 : 0;
        if (s.hit) o.trapValue = s.value;
        if constexpr (kStalk == kStalkImage) o.imageColour = s.imageColour;
        if constexpr (kStalk == kStalkSlope1 || kStalk == kStalkSlope2) o.z = Complex{s.zr, s.zi};
        if constexpr (kStalk == kStalkSlope1) o.lastZ = Complex{s.lastRe, s.lastIm};
        if constexpr (kStalk == kStalkModulusDiff) o.previousModulus = s.previousModulus;
    }

    // The end test of the one-pixel loop. The counter cannot overflow: the
    // lanes take only runs whose limits lie below the largest integer.
    bool goesOn(bool hit, int32_t it, long double m) const {
        return (!hit && it <= miter_ && m <= k_.maxmod) || it <= minit_;
    }

    // Steps the orbit on plain local values until it ends. Nothing in the
    // loop is a call (the image trap's rounding and picture are inline):
    // around a call every value the loop keeps on the x87 stack would be
    // stored and loaded again.
    // With kTabled the first step takes the library values given.
    template <bool kTabled>
    [[gnu::always_inline]] void steps(Orbit& s, Slot& slot, const TabledParts* parts = nullptr) const {
        Orbit v = s;
        bool first = true;
        while (stepOnce<kTabled>(v, slot, parts, first)) {
        }
        s = v;
    }

    // Two orbits stepped side by side until one or both end; which ended, as
    // bits.
    [[gnu::always_inline]] unsigned pairSteps(Orbit& a, Orbit& b) const {
        Orbit x = a, y = b;
        bool first = false, xGoes, yGoes;
        do {
            xGoes = stepOnce<false>(x, slots_[0], nullptr, first);
            yGoes = stepOnce<false>(y, slots_[1], nullptr, first);
        } while (xGoes && yGoes);
        a = x;
        b = y;
        return (xGoes ? 0u : 1u) | (yGoes ? 0u : 2u);
    }

    // One pass of the one-pixel loop on v, and the looks after it; whether
    // the orbit goes on.
    template <bool kTabled>
    [[gnu::always_inline]] bool stepOnce(Orbit& v, Slot& slot, const TabledParts* parts, bool& first) const {
        const int32_t minit = minit_;
        const long double R = k_.R;
        if constexpr (kPreviousModulus) v.previousModulus = v.m;
        if constexpr (kLastZ) {
            v.lastRe = v.zr;
            v.lastIm = v.zi;
        }
        if constexpr (K == kFormulaZ2) {
            // formula::ZSquaredPlusC: the product z*z, then c added.
            const long double re = v.zr * v.zr - v.zi * v.zi;
            const long double im = v.zr * v.zi + v.zi * v.zr;
            v.zr = re + v.cr;
            v.zi = im + v.ci;
        } else {
            FormulaOrbit f{{v.zr, v.zi}, {v.cr, v.ci}, {v.pr, v.pi}};
            if constexpr (kTabled) {
                if (first) {
                    FormulaStepWithParts<K>(f, *parts);
                    first = false;
                } else {
                    FormulaStepOf<NoCheck, K>(f, rc_);
                }
            } else {
                FormulaStepOf<NoCheck, K>(f, rc_);
            }
            v.zr = f.z.re;
            v.zi = f.z.im;
            if constexpr (K == kFormulaPokorny) {
                v.pr = f.pokornyZ.re;
                v.pi = f.pokornyZ.im;
            }
        }
        if constexpr (kBailout == kBailoutModulus) v.m = v.zr * v.zr + v.zi * v.zi;
        else v.m = fabsl(v.zr) + fabsl(v.zi);
        // The tests of stalks.hpp, with the run constants of TrapConstants.
        if (v.it > minit) {
            if constexpr (kStalk == kStalkConverge) {
                const long double d = fabsl(v.m - v.previousModulus);
                if (d < R) v.value = d / R, v.hit = true;
            } else if constexpr (kStalk == kStalkMedian) {
                const long double sx = fabsl((v.zr + v.lastRe) + v.secondRe);
                const long double sy = fabsl((v.zi + v.lastIm) + v.secondIm);
                v.secondRe = v.lastRe;
                v.secondIm = v.lastIm;
                v.lastRe = v.zr;
                v.lastIm = v.zi;
                if (sx < R) v.value = sx / R, v.hit = true;
                if (sy < R) v.value = sy / R, v.hit = true;
            } else {
                k_.test<kStalk>(v.zr, v.zi, v.m, minit, p3_, image_, v.value, v.hit, v.circleCount, v.imageColour);
            }
        }
        ++v.it;
        if (!goesOn(v.hit, v.it, v.m)) return false;
        if constexpr (kDiscs) {
            // Past the minimum steps every later step is tested, and an
            // orbit that can no longer be caught runs to its limit.
            if ((v.it & (kDiscLookSteps - 1)) == 0 && v.it > minit && slot.looksNow &&
                settledUncaught(v.zr, v.zi, v.cr, v.ci, v.pr, v.pi, v.secondRe, v.secondIm)) {
                v.it = miter_ + 1;
                return false;
            }
        }
        // The watch starts past the minimum steps, so that every step
        // between two states it compares has been tested. Only what the
        // type reads goes into a look: any other value kept for it would
        // take an x87 register at every step. Unlikely, or the compiler
        // keeps values that live across its call in memory throughout.
        if (kLooksForRepeats && (v.it & (kRepeatLookSteps - 1)) == 0 && v.it > minit) [[unlikely]] {
            Looked now{};
            now.z = {v.zr, v.zi};
            if constexpr (K == kFormulaPokorny) now.p = {v.pr, v.pi};
            if constexpr (kStalk == kStalkMedian) {
                now.last = {v.lastRe, v.lastIm};
                now.second = {v.secondRe, v.secondIm};
            }
            if constexpr (kStalk == kStalkCircle) now.count = v.circleCount;
            if (endedInRepeat(now, v.cr, v.ci, v.it, slot.watch)) {
                v.zr = now.z.re;
                v.zi = now.z.im;
                v.m = BailoutModulus<kBailout>(now.z);
                if constexpr (kPreviousModulus) v.previousModulus = BailoutModulus<kBailout>(now.last);
                if constexpr (kLastZ) {
                    v.lastRe = now.last.re;
                    v.lastIm = now.last.im;
                }
                v.it = miter_ + 1;
                return false;
            }
        }
        return true;
    }

    // Looks at an orbit whose stretches of 32 steps cost at least a few
    // hundred cycles: a look costs a few dozen, and most orbits of a picture
    // of short ones end before the first.
    static constexpr int32_t kRepeatLookSteps = 32;
    // Not z^2+c: its loop, short and all on the x87 stack, runs markedly
    // slower with the look in it (by a third, on short orbits), and its
    // pictures of long orbits have the x87 kernels, which look for repeats.
    // Nor the formulas of library calls, whose calls then took up to a
    // third longer on some views (c*e^z under Median), for want of a cause
    // that could be found; their settled orbits are mostly in discs.
    static constexpr bool kLooksForRepeats = K != kFormulaZ2 && !kStepTakesPointParts<K>;

    // Whether the orbit is back in a state it had at an earlier look, every
    // step since tested and none caught: each later step is then one it has
    // made before, tested the same, so it is never caught and never escapes.
    // If so, it runs to its limit here, untested (its faults are in the
    // flags already), and `now` holds its last z and the z before.
    [[gnu::noinline]] bool endedInRepeat(Looked& now, long double cr, long double ci, int32_t it,
                                         RepeatWatch<Looked>& watch) const {
        if (!watch.repeated(now)) return false;
        FormulaOrbit f{now.z, {cr, ci}, now.p};
        StepToLimit(
            static_cast<int64_t>(miter_) + 1 - it,
            [&] {
                CopyBytes(now.last, f.z);
                FormulaStepOf<NoCheck, K>(f, rc_);
            },
            [&] { return SameBits(f.z, now.z) && (K != kFormulaPokorny || SameBits(f.pokornyZ, now.p)); });
        CopyBytes(now.z, f.z);
        return true;
    }

    // Out of line: the transcendental steps around it make calls already.
    [[gnu::noinline]] bool settledUncaught(long double zr, long double zi, long double cr, long double ci, long double pr,
                                           long double pi, long double secondRe, long double secondIm) const {
        typename AttractingDisc<K>::Disc disc;
        const bool found = disc_.holds({zr, zi}, {cr, ci}, {pr, pi}, disc) && misses_(disc, {secondRe, secondIm});
        discBudget_.record(found);
        return found;
    }

    // Bounded orbits that settle near an attracting fixed point outside the
    // trap, looked for as the lanes without stalks do.
    static constexpr bool kDiscs = AttractingDisc<K>::kFollows && DiscMissesTrap<kStalk, kBailout>::kApplies;

    const bool paired_;
    const RunContext& rc_;
    const TrapConstants k_;
    const int32_t minit_, miter_;
    const long double p3_;
    const TrapImage& image_;
    const AttractingDisc<K> disc_;
    const DiscMissesTrap<kStalk, kBailout> misses_;
    const bool looksForDiscs_;
    // How the column's looks for discs have paid.
    mutable typename AttractingDisc<K>::LookBudget discBudget_;
    // The orbits', while they are made: at most two at a time.
    mutable Slot slots_[2];
};

// Calls f.template operator()<S>() with the run's stalk type as a
// compile-time constant for the whole-orbit lanes of z^2+c: every type that
// tests each step or reads the history, No Stalks for the rest.
template <class F>
inline void WithWholeOrbitStalk(uint8_t type, F&& f) {
    switch (type) {
    case kStalkSlope1: f.template operator()<kStalkSlope1>(); break;
    case kStalkSlope2: f.template operator()<kStalkSlope2>(); break;
    case kStalkModulusDiff: f.template operator()<kStalkModulusDiff>(); break;
    default: WithStalkType(type, std::forward<F>(f)); break;
    }
}

}  // namespace velmora::lanes
