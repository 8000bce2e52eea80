// The entry point of the benchmarks whose figures are ratios to peers run
// beside them: repetitions run interleaved in a random order unless the
// command line says otherwise (a flag given later overrides this default),
// so a busy moment of the machine, or a processor still raising its clock,
// spreads over every case rather than falling on one.
#include <benchmark/benchmark.h>

#include <vector>

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
