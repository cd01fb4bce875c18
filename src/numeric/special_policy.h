// The error policy under which the numeric layer calls Boost.Math's special functions. The
// calculator raises no error from a special function: a value outside the domain is NaN, an
// overflow the infinity, an underflow 0. Doubles are promoted to long double inside Boost (its
// default), which is what brings most functions to within an ulp or two of the exact value.
#pragma once

#include <boost/math/policies/policy.hpp>

using SpecialPolicy = boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::ignore_error>,
    boost::math::policies::pole_error<boost::math::policies::ignore_error>,
    boost::math::policies::overflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::evaluation_error<boost::math::policies::ignore_error>,
    boost::math::policies::rounding_error<boost::math::policies::ignore_error>,
    boost::math::policies::promote_double<true>>;
