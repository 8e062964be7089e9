// The cost of each Real80 operation and function, on arguments of the sizes sheets hold
// (the hardware's long double on x86, the software path elsewhere or with
// -DTAVLEKALK_SOFT_REAL80=ON).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/real80.h"
#include "core/real80_math.h"
#include "core/real80_text.h"

using core::Real80;

namespace {

// Positive values from about 1/1000 to 1000, the same every run.
const std::vector<Real80>& Arguments() {
    // Built on the first call, which the benchmarks make before their timed loops.
    static const std::vector<Real80> values = [] {
        std::vector<Real80> v;
        std::uint64_t state = 1;
        for (int i = 0; i < 1024; ++i) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            // The top five bits modulo 20 give 0 to 19, so the biased exponent runs from 16373 to
            // 16392, that is 2^-10 to 2^9. Top bits of 25 give 5, hence 16378 and a value from
            // 1/32 up to 1/16.
            const auto exponent = static_cast<std::uint16_t>(16383 - 10 + (state >> 59) % 20);
            // The 80-bit format stores its leading significand bit explicitly, and a normal number
            // must have it set.
            v.push_back(Real80::FromEncoding(exponent, state | 0x8000000000000000ull));
        }
        return v;
    }();
    return values;
}

// The function is a template argument, so the loop's call target is fixed at compile time.
template <Real80 (*kFunction)(Real80)>
void Unary(benchmark::State& state) {
    const std::vector<Real80>& args = Arguments();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kFunction(args[i]));
        // The mask wraps 1023 to 0. It must stay one less than the number of arguments, and that
        // number a power of two.
        i = (i + 1) & 1023;
    }
}

// Operators wrapped as plain functions, to fit Binary's template parameter.
Real80 Add(Real80 a, Real80 b) { return a + b; }
Real80 Multiply(Real80 a, Real80 b) { return a * b; }
Real80 Divide(Real80 a, Real80 b) { return a / b; }

template <Real80 (*kOperation)(Real80, Real80)>
void Binary(benchmark::State& state) {
    const std::vector<Real80>& args = Arguments();
    std::size_t i = 0;
    for (auto _ : state) {
        // Each value is paired with its neighbour, the last with the first. All are positive, so
        // no divisor is zero.
        benchmark::DoNotOptimize(kOperation(args[i], args[(i + 1) & 1023]));
        i = (i + 1) & 1023;
    }
}

void BM_ParseDecimal(benchmark::State& state) {
    Real80 value;
    for (auto _ : state) benchmark::DoNotOptimize(core::ParseDecimal("1234.56789E-3", value));
}

Real80 SqrtOf(Real80 x) { return core::Sqrt(x); }

}  // namespace

BENCHMARK(Binary<Add>)->Name("BM_Add");
BENCHMARK(Binary<Multiply>)->Name("BM_Multiply");
BENCHMARK(Binary<Divide>)->Name("BM_Divide");
BENCHMARK(Unary<SqrtOf>)->Name("BM_Sqrt");
BENCHMARK(Unary<core::Exp>)->Name("BM_Exp");
BENCHMARK(Unary<core::Ln>)->Name("BM_Ln");
BENCHMARK(Unary<core::Sin>)->Name("BM_Sin");
BENCHMARK(Unary<core::Cos>)->Name("BM_Cos");
BENCHMARK(Unary<core::Atan>)->Name("BM_Atan");
BENCHMARK(BM_ParseDecimal);

BENCHMARK_MAIN();
