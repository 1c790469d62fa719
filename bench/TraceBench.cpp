// What a trace scope costs while tracing is off, against an empty call that the compiler
// may not remove. Rounds alternate the two loops; the median of each is printed as
// nanoseconds per call: "trace_ns EMPTY_NS".
// Usage: bench_trace [ITERATIONS] [ROUNDS]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "foundation/Trace.h"

__attribute__((noinline)) void EmptyCall(const char* name, int level) {
    asm volatile("" : : "r"(name), "r"(level) : "memory");
}

namespace {

double Seconds(LARGE_INTEGER a, LARGE_INTEGER b, LARGE_INTEGER f) {
    return static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(f.QuadPart);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const long iterations = argc > 1 ? std::atol(argv[1]) : 20000000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    SetTraceMask(0);
    LARGE_INTEGER f, a, b;
    ::QueryPerformanceFrequency(&f);
    std::vector<double> scope, empty;
    for (int r = 0; r < rounds; ++r) {
        ::QueryPerformanceCounter(&a);
        for (long i = 0; i < iterations; ++i) {
            CTraceScope trace("CBench::Loop");
        }
        ::QueryPerformanceCounter(&b);
        scope.push_back(Seconds(a, b, f) * 1e9 / static_cast<double>(iterations));
        ::QueryPerformanceCounter(&a);
        for (long i = 0; i < iterations; ++i) EmptyCall("CBench::Loop", 0);
        ::QueryPerformanceCounter(&b);
        empty.push_back(Seconds(a, b, f) * 1e9 / static_cast<double>(iterations));
    }
    std::printf("%.3f %.3f\n", Median(scope), Median(empty));
    return 0;
}
