#pragma once

#include "base/u_Extended.h"

#include <gmpxx.h>

#include <cmath>

// A finite extended value exactly, as a rational, by its significand and
// exponent (beyond the range of doubles too): the independent arithmetic the
// predicates are tested against.
inline mpq_class ExactRational(TExtended v)
{
    int exponent = 0;
    const TExtended fraction = std::frexp(v, &exponent);
    mpq_class r(mpz_class(static_cast<unsigned long>(std::ldexp(std::fabs(fraction), 64))));
    exponent -= 64;
    if (exponent >= 0)
        mpq_mul_2exp(r.get_mpq_t(), r.get_mpq_t(), static_cast<mp_bitcnt_t>(exponent));
    else
        mpq_div_2exp(r.get_mpq_t(), r.get_mpq_t(), static_cast<mp_bitcnt_t>(-exponent));
    return v < 0 ? mpq_class(-r) : r;
}
