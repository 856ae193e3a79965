// Writes the reference results of the kernel's math functions, taken from java.lang.StrictMath
// (which is fdlibm 5.3 by definition), over a fixed pseudo-random argument sequence.
//
// Sequence: for each function, first the special values (for pow, every pair of them and the
// exact threshold pairs), then 1,000,000 arguments in fixed sections drawn from splitmix64
// seeded with SEED + function number (exp 1, log 2, sin 3, cos 4, pow 5). tests/kernel/math/argument_sequence.cpp builds the same
// sequence; any change here must be made there too.
//
// Digest: FNV-1a 64 (offset 0xcbf29ce484222325, prime 0x100000001b3) over the 8 little-endian
// bytes of each value's bits. Result NaNs are canonical (0x7ff8000000000000) before hashing;
// arguments are hashed raw (pow: x, then y). Chunk digests cover consecutive runs of CHUNK results.
//
// Product rule applied over StrictMath: exp(1) is e rounded to nearest (0x4005bf0a8b145769).
//
// Usage: java FdlibmVectors.java <output folder>   (writes digests.txt and vectors.txt)
//        java FdlibmVectors.java --dump <function> <first> <last>
//        (prints the sequence's vectors first..last, in the table's format, to find a mismatch)
import java.io.IOException;
import java.io.PrintWriter;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

public final class FdlibmVectors {
    static final long SEED = 0x5eed_f0d1_1b53_2026L;
    static final int RANDOM_COUNT = 1_000_000;
    static final int CHUNK = 1_000;
    static final int VECTOR_STRIDE = 2_000; // every 2000th random argument also goes to the table
    static final String[] NAMES = {"exp", "log", "sin", "cos", "pow"};

    // ---- splitmix64 and argument helpers (mirrored in C++) ----
    static final class Rng {
        long state;
        Rng(long seed) { state = seed; }
        long next() {
            long z = (state += 0x9e3779b97f4a7c15L);
            z = (z ^ (z >>> 30)) * 0xbf58476d1ce4e5b9L;
            z = (z ^ (z >>> 27)) * 0x94d049bb133111ebL;
            return z ^ (z >>> 31);
        }
        long below(long n) { return Long.remainderUnsigned(next(), n); }
        double unit() { return (next() >>> 11) * 0x1.0p-53; }
        double uniform(double lo, double hi) { return lo + unit() * (hi - lo); }
        double raw() { return Double.longBitsToDouble(next()); }
        // Random significand with an unbiased exponent in [emin, emax]; signed: random sign.
        double withExponent(int emin, int emax, boolean signed) {
            long e = emin + below(emax - emin + 1);
            long bits = ((e + 1023) << 52) | (next() & 0x000f_ffff_ffff_ffffL);
            if (signed && (next() & 1) != 0) bits |= 0x8000_0000_0000_0000L;
            return Double.longBitsToDouble(bits);
        }
        double subnormal(boolean signed) {
            long bits = next() & 0x000f_ffff_ffff_ffffL;
            if (signed && (next() & 1) != 0) bits |= 0x8000_0000_0000_0000L;
            return Double.longBitsToDouble(bits);
        }
        // x moved by up to +-2^k units in the last place, k in [0, maxShift].
        double nudge(double x, int maxShift) {
            long span = 1L << below(maxShift + 1);
            long d = (long) below(2 * span + 1) - span;
            return Double.longBitsToDouble(Double.doubleToRawLongBits(x) + d);
        }
        double integer(long lo, long hi) { return (double) (lo + below(hi - lo + 1)); }
    }

    static final double PI = 3.141592653589793;
    static final double PIO2 = 1.5707963267948966;
    static final double O_THRESHOLD = Double.longBitsToDouble(0x40862e42fefa39efL);
    static final double U_THRESHOLD = Double.longBitsToDouble(0xc0874910d52d3051L);
    static final double[] EXP_ANCHORS = {
        O_THRESHOLD, U_THRESHOLD, Double.longBitsToDouble(0x3fd62e42fefa39efL), // ln2/2
        Double.longBitsToDouble(0x3ff0a2b23f3bab73L), // 1.5 ln2
        0x1.0p-28, -0x1.0p-28, -707.7032713517042, 1.0, -1.0 / 480.0,
    };
    static final double[] POW_EDGE_BASES = {2.0, 0.5, 10.0, 0.1, 1.5, -2.0};
    static final double[][] POW_EDGE_Y = {
        {1023.0, 1025.0, -1076.0, -1073.0}, {-1025.0, -1023.0, 1073.0, 1076.0},
        {308.0, 308.5, -324.0, -323.0}, {-308.5, -308.0, 323.0, 324.0},
        {1750.0, 1751.5, -1838.0, -1836.0}, {1023.0, 1025.0, -1076.0, -1073.0},
    };

    // Results exactly at pow's overflow and underflow thresholds (2^1024, 2^-1075) and next to them.
    static final double[][] POW_EXACT_EDGES = {
        {2.0, 1024.0}, {2.0, -1075.0}, {0.5, -1024.0}, {0.5, 1075.0}, {4.0, 512.0}, {4.0, -537.5},
        {-2.0, 1024.0}, {-2.0, -1075.0}, {2.0, 1023.0}, {2.0, -1074.0}, {2.0, -1022.0},
        {2.0, -1023.0}, {16.0, 256.0}, {0.25, -512.0}, {-0.5, 1075.0}, {-0.5, -1023.0},
    };

    // Special values for the one-argument functions.
    static double[] unarySpecials() {
        double[] base = {
            0.0, Double.POSITIVE_INFINITY, Double.NaN, 1.0, 0.5, 2.0, 0.1, 10.0, 100.0, 3.0,
            Double.MIN_VALUE, Double.longBitsToDouble(0x000f_ffff_ffff_ffffL), Double.MIN_NORMAL,
            Double.MAX_VALUE, PI, PIO2, PI / 4, 3 * PI / 4, 2 * PI, 0x1.0p-28, 0x1.0p-27, 0x1.0p-20,
            1e-300, 1e300, 709.78, 745.13, 708.0, 1.0 + 0x1.0p-52, 1.0 - 0x1.0p-53,
            0x1.0p19 * PIO2, 1e22, 0x1.0p1023, 1e-12, 1.0 / 480.0, 1.0 / 4800.0, 1.0 / 240.0,
            1.0 / 3840.0, 1.0 / 960.0, 0.3, 0.78125, O_THRESHOLD, -U_THRESHOLD, 1e6, 1e10,
        };
        double[] out = new double[base.length * 2];
        for (int i = 0; i < base.length; i++) {
            out[2 * i] = base[i];
            out[2 * i + 1] = -base[i];
        }
        return out;
    }

    static double[] powSpecials() {
        double[] base = {
            0.0, Double.POSITIVE_INFINITY, Double.NaN, 1.0, 0.5, 2.0, 3.0, 1.5, 10.0, 0.1,
            Double.MIN_VALUE, Double.MAX_VALUE, 0x1.0p31 + 1.0, 0x1.0p53, 0x1.0p64, 1e300,
            1.0 + 0x1.0p-52, 1.0 - 0x1.0p-53, 0.75, 1e-300,
        };
        double[] out = new double[base.length * 2];
        for (int i = 0; i < base.length; i++) {
            out[2 * i] = base[i];
            out[2 * i + 1] = -base[i];
        }
        return out;
    }

    // ---- argument sections (mirrored in C++) ----
    static double unaryArgument(int fn, Rng r, int i) {
        switch (fn) {
            case 0: // exp
                if (i < 200_000) return r.uniform(-1.25, 0.0);
                if (i < 300_000) return r.uniform(-1.0, 1.0);
                if (i < 500_000) return r.uniform(-745.2, 709.8);
                if (i < 600_000) return r.withExponent(-60, 9, true);
                if (i < 650_000) return r.nudge(EXP_ANCHORS[(int) r.below(EXP_ANCHORS.length)], 40);
                if (i < 700_000) return r.nudge(r.integer(-2150, 2050) * 0.34657359027997264, 2);
                return r.raw();
            case 1: // log
                if (i < 100_000) return r.withExponent(-40, 10, false);
                if (i < 200_000) return (double) (float) r.withExponent(-40, 10, false);
                if (i < 300_000) return r.uniform(0.5, 2.0);
                if (i < 400_000) return r.nudge(1.0, 30);
                if (i < 600_000) return r.withExponent(-1022, 1023, false);
                if (i < 650_000) return r.subnormal(false);
                if (i < 700_000) return r.uniform(0.0, 1e6);
                return r.raw();
            default: // sin, cos
                if (i < 150_000) return r.uniform(0.0, PI);
                if (i < 250_000) return r.uniform(0.0, 2.0 * PI);
                if (i < 300_000) return ((r.below(2305) / 2304.0) * PI) * 0.5;
                if (i < 400_000) return r.uniform(-10.0, 10.0);
                if (i < 500_000) {
                    long m = 1L << r.below(31);
                    double k = (double) ((long) r.below(m) + 1) * ((r.next() & 1) != 0 ? -1.0 : 1.0);
                    return r.nudge(k * PIO2, 8);
                }
                if (i < 600_000) return r.uniform(-1.7e6, 1.7e6);
                if (i < 700_000) return r.withExponent(-30, 1023, true);
                return r.raw();
        }
    }

    static double[] powArgument(Rng r, int i) {
        if (i < 150_000) return new double[] {10.0, r.uniform(-15.0, 2.0)};
        if (i < 200_000) return new double[] {r.withExponent(-7, 6, false), 0.5};
        if (i < 350_000) return new double[] {r.withExponent(-30, 30, false), r.uniform(-40.0, 40.0)};
        if (i < 500_000) return new double[] {r.withExponent(-20, 20, true), r.integer(-1100, 1100)};
        if (i < 600_000) {
            double x = -r.withExponent(-10, 10, false);
            double y = (r.next() & 1) != 0 ? r.integer(-60, 60) : r.uniform(-60.0, 60.0);
            return new double[] {x, y};
        }
        if (i < 650_000) {
            double x = r.subnormal(true);
            double y = (r.next() & 1) != 0 ? r.integer(-3, 3) : r.uniform(-1.5, 1.5);
            return new double[] {x, y};
        }
        if (i < 750_000) {
            int a = (int) r.below(POW_EDGE_BASES.length);
            int side = (int) (r.next() & 1);
            double[] ys = POW_EDGE_Y[a];
            return new double[] {POW_EDGE_BASES[a], r.uniform(ys[2 * side], ys[2 * side + 1])};
        }
        if (i < 800_000) {
            double x = r.nudge(1.0, 32);
            if ((r.next() & 1) != 0) x = -x;
            return new double[] {x, r.withExponent(28, 66, true)};
        }
        return new double[] {r.raw(), r.raw()};
    }

    // ---- reference functions ----
    static final long E_BITS = 0x4005bf0a8b145769L;

    static double reference(int fn, double x, double y) {
        switch (fn) {
            case 0: return x == 1.0 ? Double.longBitsToDouble(E_BITS) : StrictMath.exp(x);
            case 1: return StrictMath.log(x);
            case 2: return StrictMath.sin(x);
            case 3: return StrictMath.cos(x);
            default: return StrictMath.pow(x, y);
        }
    }

    static final long FNV_OFFSET = 0xcbf29ce484222325L;
    static final long FNV_PRIME = 0x100000001b3L;

    static long fnv(long h, long bits) {
        for (int b = 0; b < 8; b++) {
            h ^= (bits >>> (8 * b)) & 0xff;
            h *= FNV_PRIME;
        }
        return h;
    }

    static List<double[]> specials(int fn) {
        List<double[]> specials = new ArrayList<>();
        if (fn == 4) {
            double[] s = powSpecials();
            for (double x : s) for (double y : s) specials.add(new double[] {x, y});
            for (double[] pair : POW_EXACT_EDGES) specials.add(pair);
        } else {
            for (double x : unarySpecials()) specials.add(new double[] {x, 0.0});
        }
        return specials;
    }

    static void dump(int fn, int first, int last) {
        if (fn < 0) throw new IllegalArgumentException("unknown function");
        List<double[]> specials = specials(fn);
        Rng r = new Rng(SEED + fn + 1);
        for (int n = 0; n <= last && n < specials.size() + RANDOM_COUNT; n++) {
            double[] a;
            if (n < specials.size()) a = specials.get(n);
            else if (fn == 4) a = powArgument(r, n - specials.size());
            else a = new double[] {unaryArgument(fn, r, n - specials.size()), 0.0};
            if (n < first) continue;
            String line = n + " " + NAMES[fn] + " " + hex(Double.doubleToRawLongBits(a[0]));
            if (fn == 4) line += " " + hex(Double.doubleToRawLongBits(a[1]));
            System.out.println(line + " " + hex(Double.doubleToLongBits(reference(fn, a[0], a[1]))));
        }
    }

    static String hex(long v) { return String.format("%016x", v); }

    public static void main(String[] args) throws IOException {
        if (args.length == 4 && args[0].equals("--dump")) {
            dump(List.of(NAMES).indexOf(args[1]), Integer.parseInt(args[2]), Integer.parseInt(args[3]));
            return;
        }
        Path out = Path.of(args.length > 0 ? args[0] : ".");
        Files.createDirectories(out);
        List<String> digests = new ArrayList<>();
        List<String> chunks = new ArrayList<>();
        List<String> vectors = new ArrayList<>();
        for (int fn = 0; fn < NAMES.length; fn++) {
            String name = NAMES[fn];
            List<double[]> specials = specials(fn);
            Rng r = new Rng(SEED + fn + 1);
            long argHash = FNV_OFFSET, resultHash = FNV_OFFSET, chunkHash = FNV_OFFSET;
            int total = specials.size() + RANDOM_COUNT;
            int chunkIndex = 0;
            for (int n = 0; n < total; n++) {
                double[] a;
                boolean special = n < specials.size();
                if (special) a = specials.get(n);
                else if (fn == 4) a = powArgument(r, n - specials.size());
                else a = new double[] {unaryArgument(fn, r, n - specials.size()), 0.0};
                double result = reference(fn, a[0], a[1]);
                long rb = Double.doubleToLongBits(result); // canonical NaN
                argHash = fnv(argHash, Double.doubleToRawLongBits(a[0]));
                if (fn == 4) argHash = fnv(argHash, Double.doubleToRawLongBits(a[1]));
                resultHash = fnv(resultHash, rb);
                chunkHash = fnv(chunkHash, rb);
                if ((n + 1) % CHUNK == 0 || n + 1 == total) {
                    chunks.add("chunk " + name + " " + chunkIndex++ + " " + hex(chunkHash));
                    chunkHash = FNV_OFFSET;
                }
                if (special || (n - specials.size()) % VECTOR_STRIDE == 0) {
                    String line = name + " " + hex(Double.doubleToRawLongBits(a[0]));
                    if (fn == 4) line += " " + hex(Double.doubleToRawLongBits(a[1]));
                    vectors.add(line + " " + hex(rb));
                }
            }
            digests.add(name + " " + total + " " + hex(argHash) + " " + hex(resultHash));
        }
        try (PrintWriter w = new PrintWriter(Files.newBufferedWriter(out.resolve("digests.txt")))) {
            w.print("# Reference digests of the kernel math functions against java.lang.StrictMath.\n");
            w.print("# Written by tools/fdlibm-vectors; see FdlibmVectors.java for sequence and hash.\n");
            w.print("# function count argument-digest result-digest, then chunk function index digest\n");
            for (String s : digests) w.print(s + "\n");
            for (String s : chunks) w.print(s + "\n");
        }
        try (PrintWriter w = new PrintWriter(Files.newBufferedWriter(out.resolve("vectors.txt")))) {
            w.print("# Explicit reference vectors: function argument-bits [y-bits] result-bits (hex).\n");
            w.print("# Written by tools/fdlibm-vectors from java.lang.StrictMath; result NaNs canonical.\n");
            for (String s : vectors) w.print(s + "\n");
        }
    }
}
