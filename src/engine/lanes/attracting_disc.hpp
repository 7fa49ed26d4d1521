#pragma once
// Bounded orbits that have settled near an attracting fixed point: of c*sin
// z, c*cos z, c*e^z, sinh z + c and c*tanh z, of z^3+c and z^7+c, of
// az^2+b/z^2+c*k, 1/z^2+c and 1/z^3+c, of 1/(z+c)^2, 1/(z^3+c) and 1/(z*z+c),
// and of Pokorny's step. A disc about the orbit's z that the 80-bit step
// certainly maps into itself (for Pokorny's, a set of pairs whose z parts lie
// in the disc), and that lies inside the escape test's bound, holds every
// later z of the orbit: the orbit runs to its limit and ends inside, and none
// of its steps can fault (every value stays bounded). Where nothing but that
// end is read of the orbit, its colour needs none of those steps. Such orbits
// are most of the work of these formulas' pictures off their symmetries: the
// transcendental steps cost several 80-bit library calls each, and the
// others' bounded orbits, which seldom come back bit for bit within a few
// hundred steps, take most of the steps of a picture whose other orbits
// escape early.

#include <algorithm>
#include <cmath>
#include <limits>

#include "complex.hpp"
#include "conversions.hpp"
#include "kinds.hpp"
#include "main_body.hpp"
#include "run_context.hpp"
#include "stalks.hpp"
#include "trap_image.hpp"

namespace velmora::lanes {

// How often an orbit is looked at: a look costs some tenth of a
// transcendental step, and the first tests of the cheaper formulas' looks,
// which most orbits that have not settled fail, about one of their steps.
inline constexpr int kDiscLookSteps = 8;

// Whether looking for discs pays in a stretch of orbits. Where bounded
// orbits wander or cycle rather than settle, the looks find nothing and cost
// as much as a step or more each, on steps as cheap as 1/(z^3+c)'s: after a
// trial of looks that seldom found a disc, the stepper looks no more for a
// while (orbits, or rounds of its lanes), then tries again. Settled orbits
// taken later end no differently. Only where kPauses: a transcendental
// step costs some ten looks, and a pause there lost more settled orbits of
// the Mandelbrot views than it saved looks (c*cos z from 0.68 of the plain
// loop to 0.90); the other formulas' looks pay as they are.
template <bool kPauses>
class DiscLookBudget {
public:
    bool looking() const { return !kPauses || pause_ == 0; }
    // One orbit, or round, that passes without looks.
    void pass() { --pause_; }
    void record(bool found) {
        if constexpr (!kPauses) return;
        ++looks_;
        finds_ += found;
        if (looks_ < kTrial) return;
        if (finds_ * kLeastShare < looks_) pause_ = kPause;
        looks_ = finds_ = 0;
    }

private:
    static constexpr int kTrial = 64, kLeastShare = 16, kPause = 256;
    int looks_ = 0, finds_ = 0, pause_ = 0;
};

template <int K>
class AttractingDisc {
public:
    // z^3+c and z^7+c: the power of z, 0 for the other formulas.
    static constexpr int kPower = K == kFormulaZ3 ? 3 : K == kFormulaZ7 ? 7 : 0;
    // az^2+b/z^2+c*k, 1/z^2+c and 1/z^3+c, each of the form
    // A z^2 + B/z^n + C c: n, 0 for the other formulas.
    static constexpr int kReciprocalPower = K == kFormulaCoefficients || K == kFormulaRecipZ2 ? 2
                                            : K == kFormulaRecipZ3                           ? 3
                                                                                             : 0;
    static constexpr bool kQuadratic = kReciprocalPower > 0;
    // 1/(z+c)^2, 1/(z^3+c) and 1/f(z*z+c) with f the identity, each of the
    // form 1/(z^k + c)^n: k, 0 for the other formulas, and n.
    static constexpr int kInnerPower = K == kFormulaRecipZC2   ? 1
                                       : K == kFormulaRecipZ3C ? 3
                                       : K == kFormulaRecipF   ? 2
                                                               : 0;
    static constexpr int kOuterPower = K == kFormulaRecipZC2 ? 2 : 1;
    static constexpr bool kInverse = kInnerPower > 0;
    // Whose looks pause where they seldom find a disc (DiscLookBudget).
    using LookBudget = DiscLookBudget<kInverse>;
    static constexpr bool kFollows = K == kFormulaCSin || K == kFormulaCCos || K == kFormulaCExp ||
                                     K == kFormulaSinh || K == kFormulaCTanh || kPower > 0 || kQuadratic ||
                                     kInverse || K == kFormulaPokorny;

    // Off where a rule after the orbit reads the last values of an orbit that
    // ran to its limit, or maxmod lies beyond the doubles' bounded sizes.
    explicit AttractingDisc(const RunContext& rc) {
        double m;
        if (!kFollows || RuleReadsOrbitAtLimit(rc.StalkType) ||
            !ToDoubleBelow(rc.maxmod, kFirstStepLog2Bound, m) ||
            !(m > 0.0))
            return;
        // 1/sin(z*z+c) and 1/cos(z*z+c) are not followed.
        if (K == kFormulaRecipF && (rc.ffunc == kFfuncSin || rc.ffunc == kFfuncCos)) return;
        if constexpr (K == kFormulaCoefficients) {
            if (!(coefA_.set(rc.coefA) && coefB_.set(rc.coefB) && coefC_.set(rc.coefC))) return;
        } else if constexpr (kQuadratic) {
            coefA_ = {};
            coefB_ = coefC_ = {1.0, 0.0, 0.0};
        }
        sumOfAbs_ = rc.BailoutKind == kBailoutSumAbs;
        // The truncated bound lies below the true one; the 80-bit test's own
        // rounding is far within 2^-40 of it.
        below_ = m * (1.0 - 0x1p-40);
        on_ = true;
    }

    bool on() const { return on_; }

    // A disc about (wr, wi), of radius r.
    struct Disc {
        double wr = 0.0, wi = 0.0, r = 0.0;
    };

    // Whether every later z of the orbit at z, of constant c, certainly
    // stays within a disc about z inside the escape bound. p is the value
    // Pokorny's next step reads besides z (the other formulas' steps read
    // z alone).
    bool holds(const Complex& z, const Complex& c, const Complex& p) const {
        Disc disc;
        return holds(z, c, p, disc);
    }
    // The same, with that disc.
    bool holds(const Complex& z, const Complex& c, [[maybe_unused]] const Complex& p, Disc& disc) const {
        double wr, wi, cr, ci;
        if (!ToDoubleBelow(z.re, 6, wr) || !ToDoubleBelow(z.im, 6, wi) || !ToDoubleBelow(c.re, 10, cr) ||
            !ToDoubleBelow(c.im, 10, ci))
            return false;
        // How far the truncated values lie from the 80-bit ones.
        const double t = (std::fabs(wr) + std::fabs(wi)) * 0x1p-52 + 0x1p-1000;
        const double ce = (std::fabs(cr) + std::fabs(ci)) * 0x1p-52 + 0x1p-1000;
        // Sizes of c, the 80-bit one at most cSize.
        const double cSize = (std::fabs(cr) + std::fabs(ci)) * kUp + ce;
        if constexpr (kPower > 0) {
            if (!powerDisc(wr, wi, cr, ci, t, ce, cSize, disc)) return false;
            return insideBound(disc);
        }
        if constexpr (kQuadratic) {
            if (!quadraticDisc(wr, wi, cr, ci, t, ce, cSize, disc)) return false;
            return insideBound(disc);
        }
        if constexpr (kInverse) {
            if (!inverseDisc(wr, wi, cr, ci, t, ce, cSize, disc)) return false;
            return insideBound(disc);
        }
        if constexpr (K == kFormulaPokorny) {
            double pr, pi;
            if (!ToDoubleBelow(p.re, 6, pr) || !ToDoubleBelow(p.im, 6, pi)) return false;
            if (!pokornyDisc(wr, wi, pr, pi, cr, ci, t, ce, cSize, disc)) return false;
            return insideBound(disc);
        }
        const double cFactor = K == kFormulaSinh ? 1.0 : cSize;
        // The slope at w first, the test most orbits fail (those that have
        // not settled, or never will): at once where a bound below it
        // without library calls is too large already.
        if (!(cFactor * SlopeFloor(wr, wi) < 0.75)) return false;
        // c*tanh z's bounds share |cosh u|^2 over the disc: worked out once.
        const double low0 = CoshLow(wr, wi, 0.0);
        const double l0 = cFactor * SlopeSize(wr, wi, 0.0, low0);
        if (!(l0 < 0.75)) return false;
        // The step at w in doubles, and g(w) = sin, cos, exp, sinh or tanh
        // of w.
        double gr, gi;
        if (!Inner(wr, wi, gr, gi)) return false;
        double fr, fi;
        if constexpr (K == kFormulaSinh) {
            fr = gr + cr;
            fi = gi + ci;
        } else {
            fr = gr * cr - gi * ci;
            fi = gr * ci + gi * cr;
        }
        // |f(w) - w| for the true f at the 80-bit c: the doubles' library
        // values lie within kLibrary of the bound on |g| at w, and c within
        // ce.
        const double g0 = GSize(wr, wi, 0.0, low0);
        const double d = (std::hypot(fr - wr, fi - wi) + (K == kFormulaSinh ? ce : ce * g0) +
                          cFactor * g0 * kLibrary + (std::fabs(fr) + std::fabs(fi)) * 0x1p-50 + 0x1p-1000) *
                         kUp;
        // A radius for the disc from the slope at w, then checked with the
        // slope's and the 80-bit step's bounds over the whole disc.
        const double r = RadiusFrom(l0, d, t, cFactor * g0 * 0x1p-46);
        // A wider disc never has a slope below 1 (sinh and e^Re u grow too
        // fast), and the bounds over it could overflow: a flag raised here
        // would send the whole batch of pixels to the checked path.
        if (!(r < 64.0)) return false;
        const double low = CoshLow(wr, wi, r);
        const double l = cFactor * SlopeSize(wr, wi, r, low);
        if (!(l < 1.0) || !(r >= t)) return false;
        // The 80-bit step at any point of the disc lies within eps of f
        // there: a few library values, each within a few units of its last
        // place, in a few sums and products of terms below this size
        // (c*tanh z divides by e^z + 1/e^z, at least 2 |cosh z| in size).
        const double g = GSize(wr, wi, r, low);
        const double eps = (cFactor + 1.0) * (K == kFormulaCTanh ? (g + 1.0) * (g + 1.0) : g + 1.0) * 0x1p-48;
        // The disc stays where no 80-bit value of a step can overflow or
        // vanish: its parts below 64 + 64 in size (sinh z + c and c*tanh z
        // also round |e^z|^2 to a double in their reciprocal, which stays
        // far within a double's range there).
        if (!(l * r + d + eps <= r * (1.0 - 0x1p-40))) return false;
        disc = {wr, wi, r};
        return insideBound(disc);
    }

private:
    // Whether every z of the disc passes the escape test, with the 80-bit
    // modulus's rounding.
    bool insideBound(const Disc& disc) const {
        if (sumOfAbs_) return (std::fabs(disc.wr) + std::fabs(disc.wi) + 2.0 * disc.r) * kUp < below_;
        const double reach = std::hypot(disc.wr, disc.wi) * kUp + disc.r;
        return reach * reach * kUp < below_;
    }

    // The steepest slope at w with which an orbit of these cheap steps is
    // looked at further: one that settles slowly is taken too, once its
    // step moves it little enough.
    static constexpr double kSteepest = 0.97;

    // A radius for the disc from the slope l0 at its centre, the distance d
    // the step moves the centre, how far t the orbit lies from the centre,
    // and room for the rounding.
    static double RadiusFrom(double l0, double d, double t, double room) {
        return 2.0 * (d + t + room) / (1.0 - l0) + 0x1p-900;
    }
    // Whether a disc of radius r holding the orbit (r >= t) is mapped into
    // itself: by a slope l below 1 over it, a move d of its centre, and the
    // 80-bit step's rounding eps.
    static bool MapsIntoItself(double l, double r, double d, double eps, double t) {
        return l < 1.0 && r >= t && l * r + d + eps <= r * (1.0 - 0x1p-40);
    }

    // w^n in doubles for a small whole n > 0, by repeated products.
    static void PowerOf(double wr, double wi, int n, double& re, double& im) {
        re = wr;
        im = wi;
        for (int i = 1; i < n; ++i) {
            const double r = re * wr - im * wi;
            im = re * wi + im * wr;
            re = r;
        }
    }
    // a^n for a small whole n.
    static double Power(double a, int n) {
        double p = 1.0;
        for (int i = 0; i < n; ++i) p *= a;
        return p;
    }

    // The disc of z^N + c, whose slope N u^(N-1) is at most N A^(N-1) over
    // a disc within A of 0. t and ce bound how far w and c lie from the
    // 80-bit values, cSize the size of c.
    static bool powerDisc(double wr, double wi, double cr, double ci, double t, double ce, double cSize,
                          Disc& disc) {
        constexpr int N = kPower;
        // The slope at w first: most orbits that have not settled fail here.
        const double a0 = (std::sqrt(wr * wr + wi * wi) + t) * kUp;
        const double l0 = N * Power(a0, N - 1) * kUp;
        if (!(l0 < kSteepest)) return false;
        // f(w) in doubles; each of its few sums and products rounds within
        // 2^-50 of the size of its terms, which stay below |w|^N and |c|.
        double pr, pi;
        PowerOf(wr, wi, N, pr, pi);
        const double fr = pr + cr, fi = pi + ci;
        const double g0 = Power(a0, N);
        // |f(w) - w| for the true f at the 80-bit c.
        const double d = (std::hypot(fr - wr, fi - wi) + ce + (g0 + cSize) * 0x1p-44 + 0x1p-1000) * kUp;
        // The 80-bit step at any point of the disc lies within eps of f
        // there (its products and sums, each within 2^-63 of its terms'
        // size); the radius leaves room for it.
        const double r = RadiusFrom(l0, d, t, (g0 + cSize + 1.0) * 0x1p-46);
        if (!(r < 1.0)) return false;
        const double A = (a0 + r) * kUp;
        const double l = N * Power(A, N - 1) * kUp;
        const double eps = (Power(A, N) + cSize + 1.0) * 0x1p-48;
        if (!MapsIntoItself(l, r, d, eps, t)) return false;
        disc = {wr, wi, r};
        return true;
    }

    // The disc of 1/u^n, u = z^k + c, whose slope n k z^(k-1) / u^(n+1) is
    // at most n k A^(k-1) / U^(n+1) over a disc within A of 0 where |u| is
    // at least U: u moves by at most k A^(k-1) r from u(w) there. The disc
    // keeps |u| above half its size at w, where nothing in the 80-bit step
    // can overflow or divide by zero.
    static bool inverseDisc(double wr, double wi, double cr, double ci, double t, double ce, double cSize,
                            Disc& disc) {
        constexpr int k = kInnerPower, n = kOuterPower;
        const double a0 = (std::sqrt(wr * wr + wi * wi) + t) * kUp;
        // u(w) in doubles, and how far it can lie from the true one at the
        // 80-bit c: its few products and sum round within 2^-50 of their
        // terms' sizes.
        double ur, ui;
        PowerOf(wr, wi, k, ur, ui);
        ur += cr;
        ui += ci;
        // Most orbits that have not settled have a slope of 1 or more at w:
        // told from the squared sizes at once, without roots or divisions.
        const double w2 = wr * wr + wi * wi, u2 = ur * ur + ui * ui;
        if (n * n * k * k * Power(w2, k - 1) >= Power(u2, n + 1)) return false;
        const double uError = (ce + (Power(a0, k) + cSize) * 0x1p-48) * kUp;
        const double u0 = (std::sqrt(u2) * (1.0 - 0x1p-40) - uError) * (1.0 - 0x1p-40);
        if (!(u0 > 0x1p-16)) return false;
        const auto uLow = [&](double r, double a) {
            return (u0 - k * Power(a, k - 1) * r * kUp) * (1.0 - 0x1p-40);
        };
        const auto slope = [&](double a, double u) { return n * k * Power(a, k - 1) / Power(u, n + 1) * kUp * kUp; };
        // The slope at w first: most orbits that have not settled fail here.
        const double l0 = slope(a0, uLow(t, a0));
        if (!(l0 < kSteepest)) return false;
        // f(w) = conj(u^n) / |u|^(2n) in doubles.
        double sr = ur, si = ui;
        if constexpr (n == 2) {
            sr = ur * ur - ui * ui;
            si = 2.0 * ur * ui;
        }
        const double q = 1.0 / (sr * sr + si * si);
        const double fr = sr * q, fi = -si * q;
        const double g0 = 1.0 / Power(u0, n);
        // |f(w) - w| for the true f: the doubles' f lies within 2^-46 of its
        // size, and u's error moves f by at most n / |u|^(n+1) times it.
        const double d =
            (std::hypot(fr - wr, fi - wi) + n * uError / Power(u0, n + 1) + g0 * 0x1p-46 + 0x1p-1000) * kUp;
        const double r = RadiusFrom(l0, d, t, (g0 + 1.0) * 0x1p-46);
        if (!(r < 1.0)) return false;
        const double a = (a0 + r) * kUp;
        const double low = uLow(r, a);
        if (!(low >= 0.5 * u0)) return false;
        const double l = slope(a, low);
        // The 80-bit step at any point of the disc lies within eps of f
        // there: u within 2^-60 of its terms' sizes, then a square and a
        // division, each within 2^-62 or so of its size.
        const double eps = (n * (Power(a, k) + cSize + 1.0) / Power(low, n + 1) + 1.0 / Power(low, n) + 1.0) * 0x1p-48;
        if (!MapsIntoItself(l, r, d, eps, t)) return false;
        disc = {wr, wi, r};
        return true;
    }

    static constexpr double kUp = 1.0 + 0x1p-40;
    // How far the doubles' g(w) can lie from the true one, for |g| at
    // most 1 (tanh's quotient, kept off its poles, loses more).
    static constexpr double kLibrary = K == kFormulaCTanh ? 0x1p-36 : 0x1p-44;
    static constexpr double kNoBound = std::numeric_limits<double>::infinity();

    // g(w) in doubles; false for tanh near a pole, where its quotient is
    // not bounded well.
    static bool Inner(double wr, double wi, double& gr, double& gi) {
        if constexpr (K == kFormulaCSin) {
            gr = std::sin(wr) * std::cosh(wi);
            gi = std::cos(wr) * std::sinh(wi);
        } else if constexpr (K == kFormulaCCos) {
            gr = std::cos(wr) * std::cosh(wi);
            gi = -std::sin(wr) * std::sinh(wi);
        } else if constexpr (K == kFormulaCExp) {
            const double e = std::exp(wr);
            gr = e * std::cos(wi);
            gi = e * std::sin(wi);
        } else if constexpr (K == kFormulaSinh) {
            gr = std::sinh(wr) * std::cos(wi);
            gi = std::cosh(wr) * std::sin(wi);
        } else {
            // tanh(x + iy) = (sinh 2x + i sin 2y) / (cosh 2x + cos 2y), the
            // divisor 2 |cosh(x + iy)|^2.
            const double ch = std::cosh(2.0 * wr), den = ch + std::cos(2.0 * wi);
            if (!(den > (ch + 1.0) * 0x1p-8)) return false;
            gr = std::sinh(2.0 * wr) / den;
            gi = std::sin(2.0 * wi) / den;
        }
        return true;
    }
    // A lower bound on |cosh u|^2 = sinh^2 x + cos^2 y over the disc; where
    // it comes near 0 the bounds below give none (their quotients would
    // overflow or divide by zero, raising a flag). Only c*tanh z reads it.
    static double CoshLow(double wr, double wi, double r) {
        if constexpr (K != kFormulaCTanh) {
            return 0.0;
        } else {
            const double a = std::sinh(std::max(std::fabs(wr) - r, 0.0));
            const double b = std::max(std::fabs(std::cos(wi)) - r - 0x1p-50, 0.0);
            return (a * a + b * b) * (1.0 - 0x1p-40);
        }
    }
    // A bound on |g| over the disc of radius r about w: |sin u| and |cos u|
    // are at most cosh Im u, |e^u| is e^Re u, |sinh u| at most cosh Re u,
    // and |tanh u| = |sinh u| / |cosh u|, low being CoshLow there.
    static double GSize(double wr, double wi, double r, double low) {
        if constexpr (K == kFormulaCSin || K == kFormulaCCos) {
            return std::cosh(std::fabs(wi) + r) * kUp;
        } else if constexpr (K == kFormulaCExp) {
            return std::exp(wr + r) * kUp;
        } else if constexpr (K == kFormulaSinh) {
            return std::cosh(std::fabs(wr) + r) * kUp;
        } else {
            return low > 0x1p-30 ? std::cosh(std::fabs(wr) + r) / std::sqrt(low) * kUp : kNoBound;
        }
    }
    // A bound on |g'| over that disc, from |cos(x + iy)|^2 = cos^2 x +
    // sinh^2 y, |sin(x + iy)|^2 = sin^2 x + sinh^2 y, |cosh(x + iy)|^2 =
    // sinh^2 x + cos^2 y and |e^u| = e^Re u, each part within r of w's,
    // and a sine or cosine there within r of its value at w.
    static double SlopeSize(double wr, double wi, double r, double low) {
        const auto near = [r](double v) { return std::min(std::fabs(v) + r + 0x1p-50, 1.0); };
        if constexpr (K == kFormulaCSin || K == kFormulaCCos) {
            const double a = near(K == kFormulaCSin ? std::cos(wr) : std::sin(wr));
            const double b = std::sinh(std::fabs(wi) + r);
            return std::sqrt(a * a + b * b) * kUp;
        } else if constexpr (K == kFormulaCExp) {
            return std::exp(wr + r) * kUp;
        } else if constexpr (K == kFormulaSinh) {
            const double a = std::sinh(std::fabs(wr) + r), b = near(std::cos(wi));
            return std::sqrt(a * a + b * b) * kUp;
        } else {
            // tanh' = 1 / cosh^2.
            return low > 0x1p-30 ? kUp / low : kNoBound;
        }
    }

    // At most SlopeSize at r = 0: sinh x >= x and e^x >= 1 + x.
    static double SlopeFloor(double wr, double wi) {
        if constexpr (K == kFormulaCSin || K == kFormulaCCos) return std::fabs(wi);
        else if constexpr (K == kFormulaCExp) return 1.0 + wr;
        else if constexpr (K == kFormulaSinh) return std::fabs(wr);
        else return 0.0;
    }

    // Complex doubles for Pokorny's bounds; every value stays far within
    // the doubles' range, so nothing here raises a flag.
    struct C {
        double re = 0.0, im = 0.0;
        friend C operator+(C a, C b) { return {a.re + b.re, a.im + b.im}; }
        friend C operator-(C a, C b) { return {a.re - b.re, a.im - b.im}; }
        friend C operator*(C a, C b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
        friend C operator*(double k, C a) { return {k * a.re, k * a.im}; }
        // Never below the modulus (squares too small for the doubles'
        // exponents are made up for).
        double size() const { return std::sqrt(re * re + im * im) * kUp + 0x1p-500; }
    };
    // The principal square root.
    static C Sqrt(C a) {
        const double m = std::hypot(a.re, a.im), x = std::sqrt(0.5 * (m + std::fabs(a.re)));
        if (!(x > 0.0)) return {};
        const double y = a.im / (2.0 * x);
        return a.re >= 0.0 ? C{x, y} : C{std::fabs(y), std::copysign(x, a.im)};
    }

    // Pokorny's step maps (z, p) to F = (h^2 - p/2 + c, h), h = g(z) =
    // z^2 - z/2 + c, whose derivative J = [[2hg', -1/2], [g', 0]] settles
    // with its orbit. Distances are measured in the coordinates of J's
    // eigenvectors at (w, v): |X| = the larger part of P X, P = [[g', -m],
    // [-g', l]] for the eigenvalues l and m, Q its inverse. There the slope
    // of F is at most the size of P J Q (nearly the larger eigenvalue) and
    // of P (J(X) - J(w, v)) Q over the set. The disc returned is the z part.
    static bool pokornyDisc(double wr, double wi, double vr, double vi, double cr, double ci, double t, double ce,
                            double cSize, Disc& disc) {
        const C w{wr, wi}, v{vr, vi}, c{cr, ci};
        // The eigenvalues' product is g'/2 and their sum 2hg': neither may
        // be too large for a slope below kSteepest. Looked at first, in
        // squares: most orbits that have not settled fail here.
        constexpr double kProduct = 2.0 * kSteepest * kSteepest, kSum = 2.0 * kSteepest;
        const C gp = 2.0 * w - C{0.5, 0.0};
        const double gp2 = gp.re * gp.re + gp.im * gp.im;
        if (!(gp2 < kProduct * kProduct) || !(gp2 > 0x1p-40)) return false;
        const C h = w * w - 0.5 * w + c, a = 2.0 * (h * gp);
        if (!(a.re * a.re + a.im * a.im < kSum * kSum)) return false;
        // Nor may the step move (w, v) far: the set below is kept small.
        const C fz = h * h - 0.5 * v + c, dw = fz - w, dv = h - v;
        if (!(dw.re * dw.re + dw.im * dw.im + dv.re * dv.re + dv.im * dv.im < 0x1p-16)) return false;
        const double gpSize = gp.size(), aSize = a.size();
        const C root = Sqrt(a * a - 2.0 * gp);
        const C l = 0.5 * (a + root), m = 0.5 * (a - root);
        if (!(l.size() < kSteepest) || !(m.size() < kSteepest)) return false;
        const C P[2][2] = {{gp, C{} - m}, {C{} - gp, l}};
        const C det = gp * (l - m);
        const double det2 = det.re * det.re + det.im * det.im;
        if (!(det2 > 0x1p-200)) return false;
        const C inv{det.re / det2, -det.im / det2};
        const C Q[2][2] = {{inv * l, inv * m}, {inv * gp, inv * gp}};
        // The parts' sizes once: each is a square root, and the bounds below
        // read them many times.
        double Ps[2][2], Qs[2][2];
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) {
                Ps[i][j] = P[i][j].size();
                Qs[i][j] = Q[i][j].size();
            }
        const auto rowSum = [](const double (&M)[2][2], int i) { return M[i][0] + M[i][1]; };
        const double pSize = std::max(rowSum(Ps, 0), rowSum(Ps, 1)), qSize = std::max(rowSum(Qs, 0), rowSum(Qs, 1));
        // The condition of P: with eigenvalues too close the bounds give
        // nothing. Rounding of Q and of the products below lies far within
        // a part in 2^44 of these sizes times it.
        const double kappa = pSize * qSize;
        if (!(kappa < 0x1p20)) return false;
        const double slack = kappa * 0x1p-44;
        // P J Q at (w, v).
        const C J[2][2] = {{a, C{-0.5, 0.0}}, {gp, C{}}};
        C PJ[2][2], PJQ[2][2];
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) PJ[i][j] = P[i][0] * J[0][j] + P[i][1] * J[1][j];
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) PJQ[i][j] = PJ[i][0] * Q[0][j] + PJ[i][1] * Q[1][j];
        const double jSize = std::max(aSize + 0.5, gpSize);
        const auto pjqRow = [&](int i) { return PJQ[i][0].size() + PJQ[i][1].size(); };
        const double l0 = (std::max(pjqRow(0), pjqRow(1)) + kappa * jSize * 0x1p-44) * kUp;
        if (!(l0 < kSteepest)) return false;
        // Sizes of (dz, dp) from |X|: at most zOf |X| and pOf |X|.
        const double zOf = rowSum(Qs, 0) * (1.0 + slack), pOf = rowSum(Qs, 1) * (1.0 + slack);
        // |X| of a difference (dz, dp) given the bounds of its parts.
        const auto measure = [&](double dz, double dp) {
            return std::max(Ps[0][0] * dz + Ps[0][1] * dp, Ps[1][0] * dz + Ps[1][1] * dp) * kUp;
        };
        // F(w, v) in doubles, each part within its bound of the true one
        // at the 80-bit c.
        const double a0 = w.size(), v0 = v.size(), h0 = h.size();
        const double eh = ((a0 * a0 + a0 + cSize) * 0x1p-46 + ce + 0x1p-1000) * kUp;
        const double ez = ((2.0 * h0 + eh) * eh + (h0 * h0 + v0 + cSize) * 0x1p-46 + ce + 0x1p-1000) * kUp;
        const C P0 = P[0][0] * dw + P[0][1] * dv, P1 = P[1][0] * dw + P[1][1] * dv;
        const double d = (std::max(P0.size(), P1.size()) + measure(ez, eh) + slack * pSize * (dw.size() + dv.size())) *
                         kUp;
        // How far the 80-bit (z, p) lies from (w, v).
        const double tm = measure(t, (v0 * 0x1p-52 + 0x1p-1000) * kUp);
        // Room for the 80-bit step's own rounding, bounded below.
        const double room = measure((h0 * h0 + v0 + cSize + 1.0) * 0x1p-45, (a0 * a0 + a0 + cSize + 1.0) * 0x1p-45);
        const double r = RadiusFrom(l0, d, tm, room);
        if (!(r < 0x1p-6)) return false;
        // Over the set: |u - w| within dz, |g'| within G, |h| within H.
        const double dz = zOf * r, dp = pOf * r;
        const double G = (gpSize + 2.0 * dz) * kUp, H = (h0 + eh + G * dz) * kUp;
        // J(X) less the J worked out at (w, v) lies in the first column:
        // 2(hg' - h0 g0') and 2(u - w), with h0 and g0' as the doubles made
        // them.
        const double dJ11 = (2.0 * (H * 2.0 * dz + gpSize * G * dz + eh * G) + aSize * 0x1p-48) * kUp;
        const double dJ21 = (2.0 * dz + gpSize * 0x1p-50) * kUp;
        const double spread =
            std::max(Ps[0][0] * dJ11 + Ps[0][1] * dJ21, Ps[1][0] * dJ11 + Ps[1][1] * dJ21) * rowSum(Qs, 0) *
            (1.0 + slack) * kUp;
        const double lr = (l0 + spread) * kUp;
        // The 80-bit step anywhere in the set lies within these of F.
        const double A = a0 + dz;
        const double eh80 = (A * A + A + cSize + 1.0) * 0x1p-48;
        const double ez80 = (2.0 * H + eh80) * eh80 + (H * H + v0 + dp + cSize + 1.0) * 0x1p-48;
        const double eps = measure(ez80, eh80);
        if (!MapsIntoItself(lr, r, d, eps, tm)) return false;
        disc = {wr, wi, dz};
        return true;
    }

    // A coefficient in doubles, within e of the 80-bit one.
    struct Coefficient {
        double re = 0.0, im = 0.0, e = 0.0;
        bool set(const Complex& v) {
            if (!ToDoubleBelow(v.re, 40, re) || !ToDoubleBelow(v.im, 40, im)) return false;
            e = (std::fabs(re) + std::fabs(im)) * 0x1p-52 + 0x1p-1000;
            return true;
        }
        double size() const { return (std::fabs(re) + std::fabs(im)) * kUp + e; }
    };

    // The disc of A z^2 + B/z^n + C c, whose slope 2A u - nB/u^(n+1) is at
    // most 2|A| (|w| + r) + n|B| / (|w| - r)^(n+1) over a disc that keeps
    // clear of 0 (where nothing in the 80-bit step can overflow or divide
    // by zero).
    bool quadraticDisc(double wr, double wi, double cr, double ci, double t, double ce, double cSize,
                       Disc& disc) const {
        constexpr int n = kReciprocalPower;
        const double a = coefA_.size(), b = coefB_.size();
        const double m0 = std::sqrt(wr * wr + wi * wi);
        if (!(m0 > 0x1p-16)) return false;
        const auto slope = [&](double r) {
            const double low = (m0 - r) * (1.0 - 0x1p-40), high = (m0 + r) * kUp;
            return (2.0 * a * high + n * b / Power(low, n + 1)) * kUp;
        };
        const double l0 = slope(t);
        if (!(l0 < kSteepest)) return false;
        // f(w) in doubles, and its size.
        const double sr = wr * wr - wi * wi, si = 2.0 * wr * wi;
        const double m2 = m0 * m0;
        double fr = coefA_.re * sr - coefA_.im * si, fi = coefA_.re * si + coefA_.im * sr;
        // z^n, and B over it.
        const double pr = n == 2 ? sr : sr * wr - si * wi, pi = n == 2 ? si : sr * wi + si * wr;
        const double q = pr * pr + pi * pi;
        fr += (coefB_.re * pr + coefB_.im * pi) / q;
        fi += (coefB_.im * pr - coefB_.re * pi) / q;
        fr += cr * coefC_.re - ci * coefC_.im;
        fi += cr * coefC_.im + ci * coefC_.re;
        const double kSize = cSize * coefC_.size();
        const double mn = Power(m0, n);
        const double g0 = a * m2 + b / mn + kSize;
        // |f(w) - w| for the true f at the 80-bit c and coefficients: each
        // double operation rounds within 2^-50 of its terms' size.
        const double d = (std::hypot(fr - wr, fi - wi) + coefA_.e * m2 + coefB_.e / mn + coefC_.e * cSize +
                          coefC_.size() * ce + g0 * 0x1p-44 + 0x1p-1000) *
                         kUp;
        const double r = RadiusFrom(l0, d, t, (g0 + 1.0) * 0x1p-46);
        if (!(r < 0.5 * m0)) return false;
        const double low = (m0 - r) * (1.0 - 0x1p-40), high = (m0 + r) * kUp;
        const double l = slope(r);
        // The 80-bit step at any point of the disc lies within eps of f there.
        const double eps = (a * high * high + b / Power(low, n) + kSize + 1.0) * 0x1p-48;
        if (!MapsIntoItself(l, r, d, eps, t)) return false;
        disc = {wr, wi, r};
        return true;
    }

    bool on_ = false, sumOfAbs_ = false;
    double below_ = 0.0;
    Coefficient coefA_, coefB_, coefC_;
};

// Whether no z of such a disc can be caught by a stalk test that reads only
// the new z and its escape modulus (Cross, Circle, Annulus, Square band,
// hypercross, the image trap) or the sum of the last three (Median), with the
// 80-bit test's own rounding. An orbit that has settled in the disc past its
// minimum steps is then never caught: it runs to its limit and ends inside,
// as without stalks. A type that tests no step catches nothing (where its
// rule after the orbit reads such an orbit, the disc itself is off).
template <int kStalk, int kBailout>
class DiscMissesTrap {
    static constexpr bool kTestsNoStep = !StalkTestsEveryStep(kStalk) && !RuleReadsOrbitAtLimit(kStalk);

public:
    static constexpr bool kApplies = kStalk == kStalkCross || kStalk == kStalkCircle || kStalk == kStalkAnnulus ||
                                     kStalk == kStalkSquareBand || kStalk == kStalkHypercross ||
                                     kStalk == kStalkImage || kStalk == kStalkMedian || kTestsNoStep;

    // The test's constants: R, R*R, Square band's R-2W, Annulus's (R-2W)^2;
    // the image trap's 0.75R and picture.
    DiscMissesTrap(long double R, long double R2, long double inner, long double inner2, long double threeQuarters,
                   const TrapImage& image)
        : R_(R), threeQuarters_(threeQuarters), image_(&image) {
        double unused;
        if constexpr (kStalk == kStalkImage) {
            // A radius that is not positive catches nothing.
            on_ = !(R > 0.0L) || (Bounded(R, unused, rHigh_) && Bounded(threeQuarters, unused, threeQuartersHigh_));
            return;
        }
        on_ = kTestsNoStep ||
              (kApplies && Bounded(R, unused, rHigh_) && Bounded(R2, unused, r2High_) &&
               Bounded(inner, innerLow_, unused) && Bounded(inner2, inner2Low_, unused));
    }

    bool on() const { return on_; }

    // Median's next test reads, besides two zs of the disc, the z its
    // last test read two steps back: `second`.
    template <class Disc>
    bool operator()([[maybe_unused]] const Disc& d, [[maybe_unused]] const Complex& second = {}) const {
        if constexpr (kTestsNoStep) {
            return true;
        } else if constexpr (kStalk == kStalkCross) {
            return AllBeyond(d.wr, d.r, rHigh_) && AllBeyond(d.wi, d.r, rHigh_);
        } else if constexpr (kStalk == kStalkCircle) {
            return LowModulus(d) > r2High_;
        } else if constexpr (kStalk == kStalkAnnulus) {
            return LowModulus(d) > r2High_ || HighModulus(d) < inner2Low_;
        } else if constexpr (kStalk == kStalkSquareBand) {
            // Caught only where a part's size lies between R-2W and R.
            return (AllBeyond(d.wr, d.r, rHigh_) || AllWithin(d.wr, d.r, innerLow_)) &&
                   (AllBeyond(d.wi, d.r, rHigh_) || AllWithin(d.wi, d.r, innerLow_));
        } else if constexpr (kStalk == kStalkMedian) {
            double sr, si;
            if (!ToDoubleBelow(second.re, 900, sr) || !ToDoubleBelow(second.im, 900, si)) return false;
            // The next test's sum lies within 2r of 2w + second, every later
            // one's within 3r of 3w.
            return SumBeyond(2.0 * d.wr, sr, 2.0 * d.r) && SumBeyond(2.0 * d.wi, si, 2.0 * d.r) &&
                   SumBeyond(3.0 * d.wr, 0.0, 3.0 * d.r) && SumBeyond(3.0 * d.wi, 0.0, 3.0 * d.r);
        } else if constexpr (kStalk == kStalkImage) {
            if (!(R_ > 0.0L)) return true;
            // Tested only inside the rectangle |x| < R, |y| < 0.75R, and
            // caught there only on a pixel that is not white.
            if (AllBeyond(d.wr, d.r, rHigh_) || AllBeyond(d.wi, d.r, threeQuartersHigh_)) return true;
            return AllWhite(d);
        } else {
            const double ax = Down(std::fabs(d.wr) - d.r), ay = Down(std::fabs(d.wi) - d.r);
            return ax > 0.0 && ay > 0.0 && Down(ax * ay) > r2High_;
        }
    }

private:
    // Each double operation below rounds by far less than these margins.
    static double Up(double x) { return x + std::fabs(x) * 0x1p-40 + 0x1p-1000; }
    static double Down(double x) { return x - std::fabs(x) * 0x1p-40 - 0x1p-1000; }
    // Doubles about an 80-bit constant; false for what is not finite or far
    // beyond any orbit's bounded sizes.
    static bool Bounded(long double v, double& low, double& high) {
        double d;
        if (!ToDoubleBelow(v, 900, d)) return false;
        low = Down(d);
        high = Up(d);
        return true;
    }
    // Every sum within r of a + b at least R in size, with the 80-bit sum's
    // rounding (far below 2^-40 of its terms' sizes) and the truncation.
    bool SumBeyond(double a, double b, double r) const {
        const double slack = (std::fabs(a) + std::fabs(b) + r) * 0x1p-40;
        return Down(std::fabs(a + b) - r - slack) > rHigh_;
    }
    // Every part within r of v at least high in size, or below low.
    static bool AllBeyond(double v, double r, double high) { return std::fabs(v) > Up(r + high); }
    static bool AllWithin(double v, double r, double low) { return Up(std::fabs(v) + r) < low; }
    // Bounds on the 80-bit escape modulus over the disc.
    template <class Disc>
    static double LowModulus(const Disc& d) {
        const double a = Down(Down(std::hypot(d.wr, d.wi)) - d.r);
        if (!(a > 0.0)) return 0.0;
        return kBailout == kBailoutModulus ? Down(a * a) : a;
    }
    template <class Disc>
    static double HighModulus(const Disc& d) {
        if constexpr (kBailout == kBailoutModulus) {
            const double a = Up(Up(std::hypot(d.wr, d.wi)) + d.r);
            return Up(a * a);
        } else {
            return Up(Up(std::fabs(d.wr) + std::fabs(d.wi)) + 2.0 * d.r);
        }
    }

    // The pixels the image trap's test can look at from the disc's zs
    // inside the rectangle. Its 80-bit rounding, multiplication and
    // division by R > 0 are monotone, so the ends of the disc, clamped to
    // the rectangle, give the ends of the range; few enough to look at
    // each. Nothing here can fault: every value lies within R*99.
    template <class Disc>
    bool AllWhite(const Disc& d) const {
        int lowX, highX, lowY, highY;
        PixelRange(d.wr, d.r, R_, 100, TrapImage::kWidth, lowX, highX);
        PixelRange(d.wi, d.r, threeQuarters_, 75, TrapImage::kHeight, lowY, highY);
        if ((highX - lowX + 1) * (highY - lowY + 1) > kMostPixels) return false;
        for (int y = lowY; y <= highY; ++y)
            for (int x = lowX; x <= highX; ++x)
                if (!TrapImage::IsWhite(image_->pixel(x, y))) return false;
        return true;
    }
    void PixelRange(double w, double r, long double bound, int centre, int size, int& low, int& high) const {
        const long double from = std::max(static_cast<long double>(Down(w - r)), -bound);
        const long double to = std::min(static_cast<long double>(Up(w + r)), bound);
        low = std::max(static_cast<int>(Round(from * 99.0L / R_)) + centre, 0);
        high = std::min(static_cast<int>(Round(to * 99.0L / R_)) + centre, size - 1);
    }
    static constexpr int kMostPixels = 256;

    bool on_ = false;
    double rHigh_ = 0.0, r2High_ = 0.0, innerLow_ = 0.0, inner2Low_ = 0.0, threeQuartersHigh_ = 0.0;
    long double R_, threeQuarters_;
    const TrapImage* image_;
};

}  // namespace velmora::lanes
