// A benchmark comparison: std::next_permutation, one printf per number.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

// Prints a header with the factorial count, then steps one vector through its permutations in
// place, printing each before advancing.
int main(int argc, char **argv)
{
    int n = 5, c;
    while ((c = getopt(argc, argv, "+n:")) != -1) {
        if (c != 'n')
            return 1;
        n = atoi(optarg);
    }
    long long count = 1;
    for (int i = 2; i <= n; i++)
        count *= i;
    printf("%d %d %lld // numNodes(or hops) numPackets numSuccessfulRuns(or data sets)\n", 1, n, count);
    std::vector<int> a(n > 0 ? n : 0);
    // Ascending order is the first permutation, so the loop visits all n! before next_permutation
    // returns false.
    for (int i = 0; i < n; i++)
        a[i] = i;
    do {
        printf("%d: ", 0);
        for (int v : a)
            printf("%d ", v);
        printf("\n");
    } while (std::next_permutation(a.begin(), a.end()));
    return 0;
}
