// Placeholder: the source of this benchmark was overwritten by mistake and must be written
// again by its owner. The server core's benchmark is bench_lodestar_core.
#include <cstdio>

int main()
{
    std::fprintf(stderr, "bench_lodestar: source lost, to be restored; see bench_lodestar_core\n");
    return 1;
}
