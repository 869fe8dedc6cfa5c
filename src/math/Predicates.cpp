#include "math/Predicates.h"

#include <algorithm>
#include <utility>

// Notes on the method.
//
// An expansion is a sum of doubles, smallest first, no two of which overlap
// in their bits, so that it holds any sum of products of doubles exactly
// and its sign is the sign of its largest (last) term. A difference of two
// doubles is one (its rounded value and the error, from Knuth's two-sum), a
// product of two doubles another (the rounded product and the error, from
// a fused multiply-add); the routines below add two expansions and scale
// one by a double without losing a bit (Shewchuk, "Adaptive precision
// floating-point arithmetic and fast robust geometric predicates", 1997,
// whose zero-eliminating forms they are). The determinants are then summed
// from the exact differences of the coordinates as written; they are asked
// for only when the double evaluation cannot tell the sign, so their cost
// does not matter much.

namespace KRN::Predicates {

namespace {

thread_local u64 t_exact = 0;

// a + b = x + y exactly, x the rounded sum.
inline void twoSum(double a, double b, double& x, double& y)
{
    x = a + b;
    const double bv = x - a, av = x - bv;
    y = (a - av) + (b - bv);
}

// e + f, both expansions, into h (room for m + n terms); returns h's length.
int sum(const double* e, int m, const double* f, int n, double* h)
{
    int i = 0, j = 0, k = 0;
    // Merged by size, the running sum q carried along.
    auto next = [&] { return j == n || (i < m && std::fabs(f[j]) > std::fabs(e[i])) ? e[i++] : f[j++]; };
    if (m + n == 0)
        return 0;
    double q = next();
    while (i < m || j < n) {
        double qnew, hh;
        twoSum(q, next(), qnew, hh);
        q = qnew;
        if (hh != 0.0)
            h[k++] = hh;
    }
    if (q != 0.0 || k == 0)
        h[k++] = q;
    return k;
}

// e times b into h (room for 2m terms); returns h's length.
int scale(const double* e, int m, double b, double* h)
{
    if (m == 0)
        return 0;
    int k = 0;
    double q = e[0] * b;
    double hh = std::fma(e[0], b, -q);
    if (hh != 0.0)
        h[k++] = hh;
    for (int i = 1; i < m; ++i) {
        const double p = e[i] * b, pe = std::fma(e[i], b, -p);
        double s;
        twoSum(q, pe, s, hh);
        if (hh != 0.0)
            h[k++] = hh;
        twoSum(p, s, q, hh);
        if (hh != 0.0)
            h[k++] = hh;
    }
    if (q != 0.0 || k == 0)
        h[k++] = q;
    return k;
}

int signOf(const double* e, int n) { return n == 0 ? 0 : (e[n - 1] > 0.0) - (e[n - 1] < 0.0); }

template <int N>
struct Expansion {
    double terms[N];
    int size = 0;
};

struct Difference : Expansion<2> {
    Difference(double a, double b)
    {
        double x, y;
        twoSum(a, -b, x, y);
        if (y != 0.0)
            terms[size++] = y;
        if (x != 0.0)
            terms[size++] = x;
    }
};

template <int N>
void negate(Expansion<N>& e)
{
    for (int i = 0; i < e.size; ++i)
        e.terms[i] = -e.terms[i];
}

template <int A, int B, int C>
void add(const Expansion<A>& e, const Expansion<B>& f, Expansion<C>& h)
{
    static_assert(C >= A + B, "room for the sum");
    h.size = sum(e.terms, e.size, f.terms, f.size, h.terms);
}

// e times f: e scaled by each term of f, the partial products summed.
template <int A, int B, int C>
void multiply(const Expansion<A>& e, const Expansion<B>& f, Expansion<C>& h)
{
    static_assert(C >= 2 * A * B, "room for the product");
    double part[2 * A] = {}, work[C];
    double *into = h.terms, *from = work;
    int length = 0;
    for (int j = 0; j < f.size; ++j) {
        const int p = scale(e.terms, e.size, f.terms[j], part);
        std::swap(into, from);
        length = sum(from, length, part, p, into);
    }
    if (into != h.terms)
        std::copy(into, into + length, h.terms);
    h.size = length;
}

} // namespace

namespace Detail {

int orientExact(double ax, double ay, double bx, double by, double cx, double cy)
{
    ++t_exact;
    const Difference acx(ax, cx), acy(ay, cy), bcx(bx, cx), bcy(by, cy);
    Expansion<8> left, right;
    multiply(acx, bcy, left);
    multiply(acy, bcx, right);
    negate(right);
    Expansion<16> det;
    add(left, right, det);
    return signOf(det.terms, det.size);
}

int inCircleExact(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy)
{
    ++t_exact;
    const Difference adx(ax, dx), ady(ay, dy), bdx(bx, dx), bdy(by, dy), cdx(cx, dx), cdy(cy, dy);
    // lift(u, v) = u^2 + v^2; cross(p, q, r, s) = p s - q r.
    auto lift = [](const Difference& u, const Difference& v, Expansion<16>& out) {
        Expansion<8> uu, vv;
        multiply(u, u, uu);
        multiply(v, v, vv);
        add(uu, vv, out);
    };
    auto cross = [](const Difference& p, const Difference& s, const Difference& q, const Difference& r,
                    Expansion<16>& out) {
        Expansion<8> ps, qr;
        multiply(p, s, ps);
        multiply(q, r, qr);
        negate(qr);
        add(ps, qr, out);
    };
    Expansion<16> al, bl, cl, bc, ca, ab;
    lift(adx, ady, al);
    lift(bdx, bdy, bl);
    lift(cdx, cdy, cl);
    cross(bdx, cdy, cdx, bdy, bc);
    cross(cdx, ady, adx, cdy, ca);
    cross(adx, bdy, bdx, ady, ab);
    Expansion<512> at, bt, ct;
    Expansion<1024> atbt;
    Expansion<1536> det;
    multiply(al, bc, at);
    multiply(bl, ca, bt);
    multiply(cl, ab, ct);
    add(at, bt, atbt);
    add(atbt, ct, det);
    return signOf(det.terms, det.size);
}

} // namespace Detail

u64 exactEvaluations() { return t_exact; }

} // namespace KRN::Predicates
