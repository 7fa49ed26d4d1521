// Pictures made by several threads and by the lane kernels, against the one
// made pixel by pixel on the checked path: every byte the same, faulting
// views and Sphere's overlapping plot positions included.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "column.hpp"
#include "custom_formula.hpp"
#include "lane_column.hpp"
#include "mode_actions.hpp"
#include "pixel.hpp"
#include "test_session.hpp"
#include "render_driver.hpp"
#include "startup.hpp"

namespace velmora {
namespace {

// Test session that draws one picture: the constructor first puts the session into the same
// starting mode, then applies a view's settings last so they can override any of those defaults.
struct Picture : testing::TestSession {
    explicit Picture(const std::function<void(Picture&)>& set) {
        // Mandelbrot mode and no stalks are set on every Picture, so a view's setter only needs to
        // state what differs from plain z^2+c.
        actions.Trigger(MenuId::Mandelbrot);
        actions.Trigger(StalkMenuId(kStalkNone));
        // The size field is set to 48 here; the cancel test reads its picture as 48 bytes per row.
        text(TextField::siz, "48");
        set(*this);
    }
    // Picks a built-in formula through the function menu; views call it before the text fields
    // that depend on it.
    void formula(uint8_t kind) { actions.FunctionItem(kind); }
};

// One test picture: the name labels failing expectations, and the setter turns a fresh Picture
// into that view.
struct View {
    const char* name;
    std::function<void(Picture&)> set;
};

// Built once on first call and shared by both tests; front() must stay the plain z^2+c view,
// because the cancel test uses it as its finished picture.
const std::vector<View>& Views() {
    static const std::vector<View> views = {
        {"z^2+c", [](Picture&) {}},
        {"z^2+c sum of parts", [](Picture& g) { g.actions.Trigger(MenuId::BailoutSumAbs); }},
        {"z^2+c sum of parts, escaping slowly past the cusp", [](Picture& g) {
             g.actions.Trigger(MenuId::BailoutSumAbs);
             g.text(TextField::xce, "0.2501");
             g.text(TextField::Rang, "0.0001");
             g.text(TextField::miter, "1000");
         }},
        {"z^2+c main body, sum of parts at the least bailout, long orbits", [](Picture& g) {
             g.actions.Trigger(MenuId::BailoutSumAbs);
             g.text(TextField::maxmod, "3");
             g.text(TextField::miter, "3000");
         }},
        {"z^2+c main body, a bailout some orbits of it reach", [](Picture& g) {
             g.text(TextField::maxmod, "1");
             g.text(TextField::miter, "300");
         }},
        {"z^2+c main body inverted", [](Picture& g) {
             // Inversion is triggered once; a second trigger would be another menu action, not a
             // no-op, so each view sets it only once.
             g.actions.Trigger(MenuId::Inversion);
             g.text(TextField::miter, "300");
         }},
        {"z^2+c faulting", [](Picture& g) {
             g.text(TextField::Rang, "1e2470");
             g.text(TextField::maxmod, "1e4900");
         }},
        {"z^2+c slope 2, escaping slowly past the cusp", [](Picture& g) {
             g.actions.StalkItem(kStalkSlope2);
             g.text(TextField::xce, "0.2501");
             g.text(TextField::Rang, "0.0001");
             g.text(TextField::miter, "1000");
         }},
        {"z^2+c slope 2, bounded orbits ending in cycles", [](Picture& g) {
             g.actions.StalkItem(kStalkSlope2);
             g.text(TextField::p1, "0.5");
             g.text(TextField::xce, "-0.75");
             g.text(TextField::Rang, "2");
             g.text(TextField::miter, "1001");
         }},
        {"z^2+c overflow, small bailout", [](Picture& g) { g.text(TextField::Rang, "1e2470"); }},
        {"z^2+c bailout 0, c = 0 at the centre pixel", [](Picture& g) {
             g.text(TextField::maxmod, "0");
             g.text(TextField::xce, "0");
         }},
        {"z^2+c sphere", [](Picture& g) { g.actions.Trigger(MenuId::Sphere); }},
        {"z^3+c overflowing", [](Picture& g) {
             g.formula(kFormulaZ3);
             g.text(TextField::Rang, "1e1700");
             g.text(TextField::maxmod, "1e4900");
         }},
        {"z^7+c huge bailout", [](Picture& g) {
             g.formula(kFormulaZ7);
             g.text(TextField::maxmod, "1e4900");
             g.text(TextField::miter, "200");
         }},
        {"cexp overflow", [](Picture& g) {
             g.formula(kFormulaCExp);
             g.text(TextField::Rang, "40000");
             g.text(TextField::yce, "-12000");
             g.text(TextField::maxmod, "1e4000");
         }},
        {"sinh overflow sphere inversion", [](Picture& g) {
             g.formula(kFormulaSinh);
             g.actions.Trigger(MenuId::Sphere);
             g.actions.Trigger(MenuId::Inversion);
             g.text(TextField::Rang, "40000");
             g.text(TextField::xce, "5000");
             g.text(TextField::maxmod, "1e1000");
         }},
        // Columns and rows whose library values fault, and others whose
        // first step takes them from the tables.
        {"sinh overflowing", [](Picture& g) {
             g.formula(kFormulaSinh);
             g.text(TextField::Rang, "40000");
             g.text(TextField::xce, "5000");
             g.text(TextField::maxmod, "1e1000");
         }},
        {"c*tanh overflowing, circle stalks", [](Picture& g) {
             g.formula(kFormulaCTanh);
             g.actions.StalkItem(kStalkCircle);
             g.text(TextField::Rang, "40000");
             g.text(TextField::xce, "-5000");
         }},
        {"csin overflowing, circle stalks", [](Picture& g) {
             g.formula(kFormulaCSin);
             g.actions.StalkItem(kStalkCircle);
             g.text(TextField::Rang, "40000");
             g.text(TextField::yce, "-12000");
         }},
        {"pokorny slope 2, bounded orbits ending in cycles", [](Picture& g) {
             g.formula(kFormulaPokorny);
             g.actions.StalkItem(kStalkSlope2);
             g.text(TextField::p1, "0.5");
             g.text(TextField::miter, "1001");
         }},
        {"custom z*z+c", [](Picture& g) { g.custom("z*z+c"); }},
        {"custom z*z+c sum of parts, overflowing", [](Picture& g) {
             g.custom("z*z+c");
             g.actions.Trigger(MenuId::BailoutSumAbs);
             g.text(TextField::Rang, "1e2470");
         }},
        {"custom z*z-c slope 2, bounded orbits ending in cycles", [](Picture& g) {
             g.custom("z*z-c");
             g.actions.StalkItem(kStalkSlope2);
             g.text(TextField::p1, "0.5");
             g.text(TextField::xce, "0.75");
             g.text(TextField::Rang, "2");
             g.text(TextField::miter, "1001");
         }},
        {"custom z*z+c, circle stalks", [](Picture& g) {
             g.custom("z*z+c");
             g.actions.StalkItem(kStalkCircle);
             g.text(TextField::miter, "200");
         }},
        {"custom sine and power, median stalks and minimum steps, faulting", [](Picture& g) {
             g.custom("sin(z)*c+z^(c+u)");
             g.actions.StalkItem(kStalkMedian);
             g.text(TextField::minit, "3");
             g.text(TextField::Rang, "8");
         }},
        {"custom c+z*z, sine of c overflowing", [](Picture& g) {
             g.custom("sin(c)+z*z");
             g.text(TextField::Rang, "40000");
         }},
        {"custom power root faults", [](Picture& g) {
             g.custom("z^(c+u)+sqrt(z)*sinh(exp(z)-exp(z))");
             g.text(TextField::Rang, "8");
         }},
        {"circle stalks, pixel by pixel", [](Picture& g) { g.actions.StalkItem(kStalkCircle); }},
        // Sphere places the orbits of the plane: its columns take the
        // plane's short cuts and mirrors.
        {"Julia sphere, cross stalks", [](Picture& g) {
             // Julia and Sphere are triggered before the stalk item and p1, so the stalk setting
             // is made in the mode it is tested in.
             g.actions.Trigger(MenuId::Julia);
             g.actions.Trigger(MenuId::Sphere);
             g.actions.StalkItem(kStalkCross);
             g.text(TextField::p1, "0.1");
         }},
        {"csin sphere", [](Picture& g) {
             g.formula(kFormulaCSin);
             g.actions.Trigger(MenuId::Sphere);
         }},
        // Bounded orbits that settle near attracting fixed points, or
        // escape after long stays near them.
        {"csin, long orbits", [](Picture& g) {
             g.formula(kFormulaCSin);
             g.text(TextField::miter, "300");
         }},
        {"c*cos sum of parts, long orbits", [](Picture& g) {
             g.formula(kFormulaCCos);
             g.actions.Trigger(MenuId::BailoutSumAbs);
             g.text(TextField::miter, "300");
         }},
        {"cexp, long orbits", [](Picture& g) {
             g.formula(kFormulaCExp);
             g.text(TextField::miter, "300");
         }},
        {"Julia sinh, long orbits", [](Picture& g) {
             // Julia is chosen before the formula here, and cx and cy are set after both, so the
             // Julia constant is not left to a default.
             g.actions.Trigger(MenuId::Julia);
             g.formula(kFormulaSinh);
             g.text(TextField::cx, "0.1");
             g.text(TextField::cy, "1.1");
             g.text(TextField::miter, "300");
         }},
        {"Julia c*tanh, long orbits", [](Picture& g) {
             g.actions.Trigger(MenuId::Julia);
             g.formula(kFormulaCTanh);
             g.text(TextField::cx, "0.6");
             g.text(TextField::cy, "0.8");
             g.text(TextField::Rang, "6");
             g.text(TextField::miter, "300");
         }},
        // The same where a stalk test could still catch them: here many
        // settle in a cross arm only after a look finds them near their
        // fixed point.
        {"csin, cross stalks, long orbits", [](Picture& g) {
             g.formula(kFormulaCSin);
             g.actions.StalkItem(kStalkCross);
             g.text(TextField::xce, "-0.5");
             g.text(TextField::Rang, "0.4");
             g.text(TextField::p1, "0.05");
             g.text(TextField::miter, "300");
         }},
        // Modulus Diff. tests no step, and its rule leaves an orbit that
        // ran to its limit alone.
        {"csin, Modulus Diff. stalks, long orbits", [](Picture& g) {
             g.formula(kFormulaCSin);
             g.actions.StalkItem(kStalkModulusDiff);
             g.text(TextField::miter, "300");
         }},
        {"c*cos sum of parts, annulus stalks, long orbits", [](Picture& g) {
             g.formula(kFormulaCCos);
             g.actions.Trigger(MenuId::BailoutSumAbs);
             g.actions.StalkItem(kStalkAnnulus);
             g.text(TextField::p1, "2.0");
             g.text(TextField::miter, "300");
         }},
        {"cexp, square band stalks, long orbits", [](Picture& g) {
             g.formula(kFormulaCExp);
             g.actions.StalkItem(kStalkSquareBand);
             g.text(TextField::p1, "2.0");
             g.text(TextField::miter, "300");
         }},
        {"Julia sinh, circle stalks, long orbits", [](Picture& g) {
             g.actions.Trigger(MenuId::Julia);
             g.formula(kFormulaSinh);
             g.actions.StalkItem(kStalkCircle);
             g.text(TextField::cx, "0.1");
             g.text(TextField::cy, "1.1");
             g.text(TextField::p1, "1.0");
             g.text(TextField::miter, "300");
         }},
        {"Julia c*tanh, hypercross stalks, long orbits", [](Picture& g) {
             g.actions.Trigger(MenuId::Julia);
             g.formula(kFormulaCTanh);
             g.actions.StalkItem(kStalkHypercross);
             g.text(TextField::cx, "0.6");
             g.text(TextField::cy, "0.8");
             g.text(TextField::Rang, "6");
             g.text(TextField::p1, "0.1");
             g.text(TextField::miter, "300");
         }},
        {"z^2+c inverted, overflowing", [](Picture& g) {
             g.actions.Trigger(MenuId::Inversion);
             g.text(TextField::Rang, "1e2470");
         }},
    };
    // The vector lives for the whole test run, so View references taken from it stay valid across
    // Render calls.
    return views;
}

// Draws a view from scratch with the given thread count and returns the finished bytes; each call
// makes its own Picture, so no state carries over between runs.
std::vector<uint8_t> Render(const View& view, int threads) {
    Picture g(view.set);
    g.driver.setThreads(threads);
    g.driver.Runclick();
    // A run that stops early would return a partial buffer; this expectation makes that show up
    // under the view's name, not only as a byte mismatch.
    EXPECT_EQ(g.s.statusText, "Picture completed.") << view.name;
    // The bytes are copied out, since g and its buffer are destroyed when the function returns.
    return g.s.buffer.bytes;
}

// Every pixel on the checked path, plotted in order over Sphere's background.
std::vector<uint8_t> CheckedPicture(const RunContext& rc) {
    // The picture is siz bytes per row and sizy rows, filled first with the sphere's background
    // byte; positions no pixel plots to keep that byte.
    std::vector<uint8_t> picture(static_cast<size_t>(rc.siz) * rc.sizy, rc.sphere ? 183 : 0);
    // Columns go outer and rows inner, the order the picture is drawn in; where Sphere sends two
    // pixels to one position, the later one wins, so another order could change those bytes.
    for (int col = 0; col < rc.siz; ++col)
        for (int row = 0; row < rc.sizy; ++row) {
            // The outcome carries its own plot position (px, py), which need not be (col, row);
            // the byte goes where the pixel plots, not where it was computed.
            const PixelOutcome p = ComputePixelChecked(rc, col, row);
            // Only the colour's low byte is stored, matching the one-byte-per-pixel buffer.
            picture[static_cast<size_t>(p.py) * rc.siz + p.px] = p.colour.lowByte();
        }
    return picture;
}

// For each view, the single-thread picture is checked against the pixel-by-pixel one, each lane
// kernel is checked column by column, and two and three threads are checked against one thread.
TEST(Threads, EveryKernelAndThreadCountMakesTheSamePicture) {
    for (const View& view : Views()) {
        Picture g(view.set);
        g.driver.setThreads(1);
        g.driver.Runclick();
        // rc refers into g.driver and stays valid only while g lives; every comparison below reads
        // the settings of this run.
        const RunContext& rc = g.driver.runContext();
        EXPECT_EQ(g.s.buffer.bytes, CheckedPicture(rc)) << view.name;
        // The lanes (the x87 ones and their C++ reference) give each pixel's
        // outcome, faults and steps included, as the one-pixel path does.
        for (int col = 0; col < rc.siz; ++col) {
            ColumnOutcome reference, lanes, portable;
            // The reference column may hold fewer than sizy pixels when a fault stopped it;
            // stoppedBy then names the fault.
            ComputeColumnPixelByPixel(rc, col, reference);
            ComputeColumn(rc, col, lanes);
            EXPECT_TRUE(lanes.pixels == reference.pixels) << view.name << " column " << col;
            // Any span of rows, lanes starting mid-column, is that part of
            // the whole column.
            const ColumnPlan plan(rc);
            // RowSpan ends are exclusive: {0,1} is the first row, {5,18} a middle run, the last
            // seven rows reach the bottom, and {9,9} is empty and must give no pixels and no
            // fault.
            for (const RowSpan span : {RowSpan{0, 1}, RowSpan{5, 18}, RowSpan{rc.sizy - 7, rc.sizy}, RowSpan{9, 9}}) {
                ColumnOutcome part;
                ComputeColumnRows(plan, col, span, part);
                const auto whole = static_cast<int>(reference.pixels.size());
                // If a fault stopped the column at, say, 4 pixels, the span starting at row 5 has
                // nothing to compare and is skipped.
                if (whole < span.first) continue;  // the column stopped before the span
                // Both ends are clamped to the pixels the reference made: with whole = 12, span
                // {5,18} expects reference pixels 5 to 11.
                const std::vector<PlottedPixel> expected(reference.pixels.begin() + std::min(span.first, whole),
                                                         reference.pixels.begin() + std::min(span.end, whole));
                EXPECT_TRUE(part.pixels == expected) << view.name << " column " << col << " rows " << span.first;
                // A span reports the column's fault only if the column stopped inside it: with
                // whole = 12, span {5,18} expects the fault, but {0,1} expects None.
                EXPECT_EQ(part.stoppedBy, whole < span.end ? reference.stoppedBy : FaultKind::None) << view.name;
            }
            // The portable C++ lanes are only compared where the lanes apply to this run; other
            // views end their column check here.
            if (!LanesApply(rc)) continue;
            ComputeColumnInPortableLanes(rc, col, portable);
            EXPECT_TRUE(portable.pixels == reference.pixels) << view.name << " column " << col;
        }
        // Each threaded render is compared byte for byte with the single-thread buffer, which has
        // already been checked against the pixel-by-pixel picture.
        for (int threads : {2, 3}) EXPECT_EQ(Render(view, threads), g.s.buffer.bytes) << view.name << threads;
    }
}

// A cancel in column 5 with three threads: the picture stops after it, as
// with one, though later columns were computed ahead; none of them shows.
TEST(Threads, CancelStopsAfterTheColumnAndDiscardsTheRest) {
    // An empty setter gives the same plain z^2+c view as Views().front(), so the two pictures can
    // be compared.
    Picture g([](Picture&) {});
    g.driver.setThreads(3);
    const int rows = 36;
    int pumps = 0;
    // With one pump per plotted pixel, the 36 rows of columns 0 to 4 take 180 pumps, so pump 182
    // falls in column 5 (the sixth) and the cancel is requested there.
    g.host.onPump = [&] {
        // The test is equality, so the flag is set exactly once even though pumps keeps counting.
        if (++pumps == rows * 5 + 2) g.s.run.CancelRequested = true;
    };
    g.driver.Runclick();
    EXPECT_EQ(g.s.statusText, "Picture generation halted.");
    // Column 5, the one in which the cancel was seen, still finishes, so it is recorded as the
    // last column done.
    EXPECT_EQ(g.s.params.LastColumnDone, 5);
    // Only columns 0 to 5 reach the window, even though the other threads may have finished later
    // columns.
    EXPECT_EQ(g.host.copiedColumns.size(), 6u);
    const std::vector<uint8_t> complete = Render(Views().front(), 1);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < 48; ++x) {
            const size_t at = static_cast<size_t>(y) * 48 + x;
            // Columns 0 to 5 match the complete picture, and every later byte is still zero, so
            // columns computed ahead were thrown away rather than plotted.
            EXPECT_EQ(g.s.buffer.bytes[at], x <= 5 ? complete[at] : 0) << x << "," << y;
        }
    // The handler captures locals and would keep counting; clearing it lets the resumed run pump
    // without it.
    g.host.onPump = nullptr;
    // Continue resumes from column 6, and the finished buffer must equal an uninterrupted
    // single-thread picture byte for byte.
    g.driver.Continue();
    EXPECT_EQ(g.s.buffer.bytes, complete);
}

}  // namespace
}  // namespace velmora
