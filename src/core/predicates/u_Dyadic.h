#pragma once

#include "base/u_Extended.h"
#include "predicates/u_Sign.h"

#include <gmpxx.h>

#include <string>

// An exact number M * 2^E with an integer M of any size: the exact path of
// every predicate. Every input of the diagram is of this kind (doubles, and
// the tree's squares have dyadic corners), and so is every sum, difference
// and product of them, so no predicate needs a division and none a gcd.
class TDyadic
{
public:
    TDyadic() = default;
    // Exactly the value of a finite double or extended number.
    explicit TDyadic(TExtended value);
    explicit TDyadic(double value) : TDyadic(static_cast<TExtended>(value)) {}
    TDyadic(int value) : FMantissa(value) {}

    TSign Sign() const { return static_cast<TSign>(sgn(FMantissa)); }

    friend TDyadic operator-(const TDyadic &a);
    friend TDyadic operator+(const TDyadic &a, const TDyadic &b);
    friend TDyadic operator-(const TDyadic &a, const TDyadic &b);
    friend TDyadic operator*(const TDyadic &a, const TDyadic &b);

    TDyadic &operator+=(const TDyadic &b) { return *this = *this + b; }
    TDyadic &operator-=(const TDyadic &b) { return *this = *this - b; }
    TDyadic &operator*=(const TDyadic &b) { return *this = *this * b; }

    // Nearest extended value, for tests and messages; never for a decision.
    TExtended Approximate() const;

    friend struct TQuotient ExactQuotient(const TDyadic &n, const TDyadic &d);

private:
    void Normalise();

    mpz_class FMantissa;
    long FExponent = 0;
};

// A rational n / d: a name that equal quotients share and others do not (its
// lowest terms), and the nearest double, which is the quotient itself when
// IsDouble.
struct TQuotient
{
    bool IsDouble = false;
    double Value = 0;
    std::string Name;
};

// d nonzero.
TQuotient ExactQuotient(const TDyadic &n, const TDyadic &d);
