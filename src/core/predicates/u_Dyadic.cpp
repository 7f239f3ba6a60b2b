#include "predicates/u_Dyadic.h"

#include <cmath>
#include <limits>
#include <stdexcept>

TDyadic::TDyadic(TExtended value)
{
    if (!std::isfinite(value))
        throw std::invalid_argument("TDyadic takes finite values only");
    if (value == 0)
        return;
    int exponent = 0;
    // The significand as a 64-bit integer: value = m * 2^(exponent - 64).
    // |fraction| lies in [1/2, 1) with at most 64 significant bits, so
    // 2^64 |fraction| is an integer below 2^64.
    static_assert(std::numeric_limits<TExtended>::digits <= 64 && sizeof(unsigned long) == 8);
    const TExtended fraction = std::frexp(value, &exponent);
    const auto m = static_cast<unsigned long>(std::ldexp(std::fabs(fraction), 64));
    FMantissa = mpz_class(m);
    if (value < 0)
        FMantissa = -FMantissa;
    FExponent = exponent - 64;
    Normalise();
}

// Trailing zero bits of the mantissa go into the exponent, so that the small
// integers and halves most inputs are stay small in every product.
void TDyadic::Normalise()
{
    if (sgn(FMantissa) == 0) {
        FExponent = 0;
        return;
    }
    const mp_bitcnt_t zeros = mpz_scan1(FMantissa.get_mpz_t(), 0);
    if (zeros > 0) {
        mpz_tdiv_q_2exp(FMantissa.get_mpz_t(), FMantissa.get_mpz_t(), zeros);
        FExponent += static_cast<long>(zeros);
    }
}

TDyadic operator-(const TDyadic &a)
{
    TDyadic r;
    r.FMantissa = -a.FMantissa;
    r.FExponent = a.FExponent;
    return r;
}

TDyadic operator+(const TDyadic &a, const TDyadic &b)
{
    if (sgn(a.FMantissa) == 0)
        return b;
    if (sgn(b.FMantissa) == 0)
        return a;
    // Both at the smaller exponent: the other's mantissa moved up by the gap.
    const TDyadic &low = a.FExponent <= b.FExponent ? a : b;
    const TDyadic &high = a.FExponent <= b.FExponent ? b : a;
    TDyadic r;
    mpz_mul_2exp(r.FMantissa.get_mpz_t(), high.FMantissa.get_mpz_t(),
                 static_cast<mp_bitcnt_t>(high.FExponent - low.FExponent));
    r.FMantissa += low.FMantissa;
    r.FExponent = low.FExponent;
    return r;
}

TDyadic operator-(const TDyadic &a, const TDyadic &b) { return a + (-b); }

TDyadic operator*(const TDyadic &a, const TDyadic &b)
{
    TDyadic r;
    r.FMantissa = a.FMantissa * b.FMantissa;
    r.FExponent = sgn(r.FMantissa) == 0 ? 0 : a.FExponent + b.FExponent;
    return r;
}

TExtended TDyadic::Approximate() const
{
    if (sgn(FMantissa) == 0)
        return 0;
    long exponent = 0;
    const double top = mpz_get_d_2exp(&exponent, FMantissa.get_mpz_t());
    return std::ldexp(static_cast<TExtended>(top), static_cast<int>(exponent + FExponent));
}

TQuotient ExactQuotient(const TDyadic &n, const TDyadic &d)
{
    mpq_class q(n.FMantissa, d.FMantissa);
    q.canonicalize();
    const long shift = n.FExponent - d.FExponent;
    if (shift > 0)
        mpq_mul_2exp(q.get_mpq_t(), q.get_mpq_t(), static_cast<mp_bitcnt_t>(shift));
    else if (shift < 0)
        mpq_div_2exp(q.get_mpq_t(), q.get_mpq_t(), static_cast<mp_bitcnt_t>(-shift));
    TQuotient out;
    out.Value = q.get_d();
    out.Name = q.get_num().get_str(36) + '/' + q.get_den().get_str(36);
    // A double exactly when the denominator is a power of two and the value
    // converts back unchanged.
    const mpz_class &den = q.get_den();
    if (mpz_popcount(den.get_mpz_t()) == 1 && std::isfinite(out.Value) && mpq_class(out.Value) == q)
        out.IsDouble = true;
    return out;
}
